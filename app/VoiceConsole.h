#pragma once
// The operator console's voice commands: what the platform's speech service hears (`say`) and
// what the speech recogniser answers (`recognizer`), since nobody speaks to this machine.
#include <iosfwd>
#include <string>
#include <vector>

namespace VoiceConsole {
void registerCommands();
// One `say` or `recognizer` command, as the console runs it. False (with the reason on `err`) when
// it is wrong.
bool run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
}
