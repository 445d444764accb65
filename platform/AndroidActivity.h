#pragma once
// The engine's current Android activity, as a handle that can be passed to plug-in objects. On this
// machine there is one activity for the whole run.
#include <cstdint>

struct AndroidActivity {
  std::uintptr_t handle = 0;
  static AndroidActivity current() { return AndroidActivity{1}; }
  bool operator==(const AndroidActivity&) const = default;
};
