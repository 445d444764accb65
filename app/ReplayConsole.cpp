#include "app/ReplayConsole.h"

#include <ostream>

#include "app/ConsoleCommands.h"
#include "engine/Keyboard.h"

namespace SceneParts {

void addReplayConsole() {
  ConsoleCommands::add(
      "key",
      "key NAME                         press a keyboard key (A-Z, 0-9, Space, Return, Escape); it is down in "
      "the next frame (Q: play the tracking file on the preview rig, start the undistortion tool)",
      [](const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
        const auto key = words.size() == 2 ? engine::Keyboard::keyNamed(words[1]) : std::nullopt;
        if (!key) {
          err << "console: usage: key NAME (A-Z, 0-9, Space, Return, Escape)\n";
          return false;
        }
        engine::Keyboard::press(*key);
        out << "key " << words[1] << " down in the next frame\n";
        return true;
      });
}

}  // namespace SceneParts
