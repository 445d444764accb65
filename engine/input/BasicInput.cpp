/*
 * Stores held keys and buttons as two process-wide sets, where membership means held. Repeating a
 * press or release therefore changes nothing, and one release undoes any number of presses.
 */
#include "engine/input/BasicInput.h"

#include <set>

namespace engine {
namespace {

std::set<int>& keys() {
  static std::set<int> held;
  return held;
}
std::set<std::string, std::less<>>& buttons() {
  // std::less<> lets find compare a string_view directly, without building a std::string.
  static std::set<std::string, std::less<>> held;
  return held;
}

}  // namespace

bool BasicInput::getKey(int keyCode) { return keys().contains(keyCode); }
bool BasicInput::getButton(std::string_view name) { return buttons().find(name) != buttons().end(); }

void BasicInput::setKey(int keyCode, bool held) {
  if (held) {
    keys().insert(keyCode);
  } else {
    keys().erase(keyCode);
  }
}

void BasicInput::setButton(std::string_view name, bool held) {
  if (held) {
    buttons().emplace(name);
  } else if (auto it = buttons().find(name); it != buttons().end()) {
    buttons().erase(it);
  }
}

void BasicInput::releaseAll() {
  keys().clear();
  buttons().clear();
}

}  // namespace engine
