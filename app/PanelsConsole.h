#pragma once
// The `panels` commands and the show topics of the hand visuals, the button dispatcher, the panel
// kit, the comment board and the on-screen log (see README, "Panels and feedback").
#include <string>

namespace SceneParts {

void addPanelsConsole();
// The dispatcher's events as they reach the console's own subscriber, for `show buttons`.
void notePanelsButtonEvent(const std::string& name);

}  // namespace SceneParts
