#pragma once
// Command families that parts of the scene add to the operator console (`sim ...`, `say ...`):
// each family is one first word with its handler and its lines for `help`, and may offer a topic
// for `show NAME` (printed instead of looking up an object path of that name).
//
// The registry lives as long as the program; scene parts add their families while the scene is
// built, and adding a family again replaces it. Handlers find what they work on through the
// current engine's scene when they run, never through pointers captured at registration, so that a
// scene built again (or a test's next scene) is what they see.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class ConsoleCommands {
 public:
  using Handler = std::function<bool(const std::vector<std::string>& words, std::ostream& out, std::ostream& err)>;
  using ShowTopic = std::function<void(std::ostream& out)>;

  // `help` is one or more lines, each a usage form and what it does.
  static void add(const std::string& command, const std::string& help, Handler handler);
  static void addShowTopic(const std::string& topic, ShowTopic show);

  static const Handler* find(const std::string& command);
  static const ShowTopic* findShowTopic(const std::string& topic);
  static std::string helpText();
};
