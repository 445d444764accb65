#pragma once
// The basic input queries of the engine: keys by key code and named virtual buttons, held or not.
// On this machine nothing presses them by itself; the console holds and releases them.
#include <string>
#include <string_view>

namespace engine {

class BasicInput {
 public:
  // The first joystick button's key code.
  static constexpr int kJoystickButton0 = 330;

  static bool getKey(int keyCode);
  static bool getButton(std::string_view name);

  static void setKey(int keyCode, bool held);
  static void setButton(std::string_view name, bool held);
  // Everything released (a new engine).
  static void releaseAll();
};

}  // namespace engine
