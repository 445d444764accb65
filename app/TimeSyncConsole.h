#pragma once
// The operator console's `time` commands and the texts of the time clients' panels.
#include <string>

#include "engine/Component.h"

namespace TimeSyncConsole {

void registerCommands();
// One client's state: on or off, its server, synced or not, its estimate, last offset and round
// trip, as far as the client keeps them.
std::string describe(engine::Component& client);

}  // namespace TimeSyncConsole
