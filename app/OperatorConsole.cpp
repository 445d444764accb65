/*
 * Turns lines of text into actions on the scene. Script lines and standard input join one queue,
 * which onFrame drains in order until the frame's allowance is spent, a wait is in force or
 * quitting is requested. Each line goes through execute, which splits it into words and either
 * carries out a built-in command or passes the words to a registered family. A failed command
 * returns false and the queue goes on; the engine and its scene are looked up anew for the
 * commands that need them.
 */
#include "app/OperatorConsole.h"

#include <charconv>
#include <iostream>
#include <sstream>

#include <fmt/format.h>

#include "app/ConsoleCommands.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Operations.h"
#include "engine/PrintableText.h"
#include "engine/ReadableFile.h"
#include "engine/panels/Button.h"
#include "engine/panels/Dropdown.h"
#include "engine/panels/Image.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Slider.h"
#include "engine/panels/Text.h"
#include "engine/panels/Toggle.h"

using namespace engine;

namespace {

// Enough to keep a script moving quickly without letting one frame run long.
constexpr int kCommandsPerFrame = 64;

const char* kHelp =
    "commands: press PATH | type PATH TEXT | set PATH on|off | choose PATH INDEX |\n"
    "          call [OBJECT/]COMPONENT.OPERATION [ARGS...] | show PATH | wait SECONDS | frames N | quit\n";

}  // namespace

OperatorConsole::OperatorConsole() = default;

// The file is read whole before its first line is queued, so an unreadable script leaves the queue
// as it was and the application goes on without it.
void OperatorConsole::loadScript(const std::string& file) {
  std::istringstream in;
  try {
    in.str(ReadableFile::contents(file));
  } catch (const std::exception& e) {
    std::cerr << "console: cannot read script " << printable(file) << ": " << e.what() << "\n";
    return;
  }
  std::string line;
  while (std::getline(in, line)) pending_.push_back(line);
}

// Splits at spaces, tabs and carriage returns, the last so that scripts with CRLF line ends work.
// The line: type A/B "x y" # note gives three words, which are type, A/B and x y.
std::vector<std::string> OperatorConsole::tokenize(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from the word's text so that an empty pair of quotes still counts as an argument,
  // though it holds no characters.
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < line.size()) {
        word += line[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      quoted = true;
      inWord = true;
    } else if (c == '#') {
      // Ends the line even in the middle of a word, so a#b yields a; inside quotes the sign is
      // plain text.
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has unspecified content, so it is cleared before the next word is
      // gathered.
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // Also keeps the text of a quote that was not closed before the line ended.
  if (inWord) words.push_back(std::move(word));
  return words;
}

// Both limits start at -1, meaning no wait, and need no reset: once the clock or the frame count
// has reached a limit, it no longer holds anything back. If both are set, the later one decides.
bool OperatorConsole::waiting() const {
  if (waitUntilRealTime_ >= 0 && Time::unscaledTime() < waitUntilRealTime_) return true;
  if (waitUntilFrame_ >= 0 && Time::frameCount() < waitUntilFrame_) return true;
  return false;
}

void OperatorConsole::onFrame() {
  if (readStdin_) input_.poll(pending_);
  // The wait is checked again before each command, so a wait or frames command also holds back the
  // lines queued behind it in the same frame.
  for (int done = 0; done < kCommandsPerFrame && !pending_.empty() && !waiting(); ++done) {
    std::string line = std::move(pending_.front());
    pending_.pop_front();
    execute(line, std::cout, std::cerr);
    std::cout.flush();
    // Lines still queued after a quit request are not run in this frame.
    if (Engine::current().quitRequested()) break;
  }
}

SceneObject* OperatorConsole::objectAt(const std::string& path, std::ostream& err) const {
  SceneObject* found = Engine::current().scene().find(path);
  if (!found) err << "console: no object at " << printable(path) << "\n";
  return found;
}

bool OperatorConsole::execute(const std::string& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string> words = tokenize(line);
  if (words.empty()) return true;
  const std::string& command = words[0];
  // This helper and the two below write the message and return false, so that a failing command
  // can end in a single return.
  auto usage = [&](const char* form) {
    err << "console: usage: " << form << "\n";
    return false;
  };
  // The panel element at words[1] lacks the component the command needs, or refused the input.
  auto lacks = [&](const char* component) {
    err << "console: " << printable(words[1]) << " has no " << component << "\n";
    return false;
  };
  auto refused = [&](const char* component, const std::string& why) {
    err << "console: " << component << " " << printable(words[1]) << " " << printable(why) << "\n";
    return false;
  };

  if (command == "help") {
    out << kHelp << ConsoleCommands::helpText();
    return true;
  }
  if (command == "quit") {
    if (words.size() != 1) return usage("quit");
    // Only asks for the end; onFrame sees the request and stops taking lines.
    Engine::current().requestQuit();
    return true;
  }
  if (command == "wait") {
    double seconds = 0;
    if (words.size() != 2) return usage("wait SECONDS");
    auto [end, ec] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), seconds);
    // The number must fill the whole word: from_chars reads 2 from 2s and stops at the s, so that
    // form is refused.
    if (ec != std::errc() || end != words[1].data() + words[1].size() || seconds < 0) return usage("wait SECONDS");
    // Counted from now: wait 2 given at 10.0 s holds the queue until 12.0 s, and wait 0 holds
    // nothing back.
    waitUntilRealTime_ = Time::unscaledTime() + seconds;
    return true;
  }
  if (command == "frames") {
    int frames = 0;
    if (words.size() != 2) return usage("frames N");
    auto [end, ec] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), frames);
    if (ec != std::errc() || end != words[1].data() + words[1].size() || frames < 0) return usage("frames N");
    // With the count at 100, frames 1 sets the limit to 101, and the next command runs once the
    // count gets there.
    waitUntilFrame_ = Time::frameCount() + frames;
    return true;
  }
  if (command == "call") {
    if (words.size() < 2) return usage("call [OBJECT/]COMPONENT.OPERATION [ARGS...]");
    return call(words, out, err);
  }
  if (command == "press") {
    if (words.size() != 2) return usage("press PATH");
    SceneObject* object = objectAt(words[1], err);
    if (!object) return false;
    auto* button = object->getComponent<Button>();
    if (!button) return lacks("button");
    std::string why;
    // The button itself decides whether it can be pressed and supplies the reason printed on
    // refusal.
    if (!button->press(&why)) return refused("button", why);
    return true;
  }
  if (command == "type") {
    // The text is the rest of the line, as typed (quotes group words, as everywhere).
    if (words.size() < 2) return usage("type PATH TEXT");
    SceneObject* object = objectAt(words[1], err);
    if (!object) return false;
    auto* field = object->getComponent<InputField>();
    if (!field) return lacks("input field");
    std::string text;
    // Words are joined again with single spaces, so a run of blanks shrinks to one unless it was
    // quoted. With no words after the path the text is empty, which clears the field.
    for (std::size_t i = 2; i < words.size(); ++i) text += (i > 2 ? " " : "") + words[i];
    std::string why;
    if (!field->userType(text, &why)) return refused("input field", why);
    return true;
  }
  if (command == "set") {
    if (words.size() != 3 || (words[2] != "on" && words[2] != "off")) return usage("set PATH on|off");
    SceneObject* object = objectAt(words[1], err);
    if (!object) return false;
    auto* toggle = object->getComponent<Toggle>();
    if (!toggle) return lacks("toggle");
    std::string why;
    if (!toggle->userSet(words[2] == "on", &why)) return refused("toggle", why);
    return true;
  }
  if (command == "choose") {
    int index = 0;
    if (words.size() != 3) return usage("choose PATH INDEX");
    auto [end, ec] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), index);
    // Only the form of the number is checked here. An index such as -1 or one past the last option
    // goes on to userChoose, which can refuse it with a reason.
    if (ec != std::errc() || end != words[2].data() + words[2].size()) return usage("choose PATH INDEX");
    SceneObject* object = objectAt(words[1], err);
    if (!object) return false;
    auto* dropdown = object->getComponent<Dropdown>();
    if (!dropdown) return lacks("dropdown");
    std::string why;
    if (!dropdown->userChoose(index, &why)) return refused("dropdown", why);
    return true;
  }
  if (command == "show") {
    if (words.size() != 2) return usage("show PATH");
    if (const auto* topic = ConsoleCommands::findShowTopic(words[1])) {
      (*topic)(out);
      return true;
    }
    SceneObject* object = objectAt(words[1], err);
    if (!object) return false;
    show(*object, out);
    return true;
  }
  // Reached only when no built-in command matched, so a family registered under a name such as
  // press would not be run from here. The handler gets all the words, its own name at index 0.
  if (const auto* family = ConsoleCommands::find(command)) return (*family)(words, out, err);
  err << "console: unknown command '" << printable(command) << "' (try help)\n";
  return false;
}

// Walks depth first, parent before children, and prints one line for each kind of panel component
// an object has. Inactive objects are printed too, with a mark; an object with none of these
// components prints nothing itself, but its children are still visited.
void OperatorConsole::show(const SceneObject& object, std::ostream& out) const {
  const std::string path = object.path();
  const char* inactive = object.activeInHierarchy() ? "" : " (inactive)";
  if (auto* t = object.getComponent<Text>()) out << path << inactive << " text: " << t->text() << "\n";
  if (auto* f = object.getComponent<InputField>()) out << path << inactive << " input: " << f->text() << "\n";
  if (auto* g = object.getComponent<Toggle>()) out << path << inactive << " toggle: " << (g->isOn() ? "on" : "off") << "\n";
  if (auto* d = object.getComponent<Dropdown>())
    out << path << inactive << " dropdown: " << d->value() << " " << d->captionText() << "\n";
  if (auto* s = object.getComponent<Slider>()) out << path << inactive << " slider: " << s->value() << "\n";
  if (auto* i = object.getComponent<Image>()) out << path << inactive << " image fill: " << i->fillAmount() << "\n";
  for (const Transform* child : object.transform().children()) show(child->object(), out);
}

// Expects words[1] to exist, which execute has checked. Canvas/Audio/Recorder.Start is cut at the
// last dot into Canvas/Audio/Recorder and Start, then at the last slash into the object path
// Canvas/Audio and the component Recorder; any further words become the arguments.
bool OperatorConsole::call(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const std::string& target = words[1];
  const auto dot = target.rfind('.');
  // A dot at either end would leave the component or the operation without a name. As the last dot
  // is the one used, object names in the path may contain dots.
  if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) {
    err << "console: call needs [OBJECT/]COMPONENT.OPERATION, got " << printable(target) << "\n";
    return false;
  }
  const std::string operation = target.substr(dot + 1);
  std::string componentName = target.substr(0, dot);
  Component* component = nullptr;
  Scene& scene = Engine::current().scene();
  if (const auto slash = componentName.rfind('/'); slash != std::string::npos) {
    const std::string objectPath = componentName.substr(0, slash);
    componentName = componentName.substr(slash + 1);
    SceneObject* object = objectAt(objectPath, err);
    if (!object) return false;
    component = object->getComponentByType(componentName);
    if (!component) {
      err << "console: " << printable(objectPath) << " has no component " << printable(componentName) << "\n";
      return false;
    }
  } else {
    component = scene.findComponentByType(componentName);
    // The second search runs only when the first finds nothing, so a component that the plain
    // search finds is preferred.
    if (!component) component = scene.findComponentByType(componentName, true);
    if (!component) {
      err << "console: no component " << printable(componentName) << " in the scene\n";
      return false;
    }
  }
  // Looked up before the call so that a mistyped operation is answered with the names the
  // component does offer.
  if (!Operations::instance().find(componentName, operation)) {
    err << "console: " << printable(componentName) << " has no operation " << printable(operation);
    const auto known = Operations::instance().operationsOf(componentName);
    if (!known.empty()) {
      err << " (it has:";
      for (const auto& k : known) err << " " << k;
      err << ")";
    }
    err << "\n";
    return false;
  }
  try {
    const std::vector<std::string> args(words.begin() + 2, words.end());
    const std::string result = Operations::instance().call(*component, operation, args);
    if (!result.empty()) out << result << "\n";
    return true;
  } catch (const ArgumentError& e) {
    // A bad argument is the operator's mistake, so the reason goes to the console and not to the
    // log.
    err << "console: " << e.what() << "\n";
    return false;
  } catch (const std::exception& e) {
    // A failure inside the operation goes to the log under the component's and operation's names.
    // The exception ends here, so the console can go on with its next line.
    Log::exception(e, fmt::format("console call {}.{}", componentName, operation));
    return false;
  }
}
