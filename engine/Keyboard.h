#pragma once
// The keyboard, as components query it: whether a key went down in the current frame. There is no
// physical keyboard behind it; the operator console (and tests) press keys. A key pressed during
// frame N, or between frames N and N + 1, is down during the whole of frame N + 1 and for no other
// frame, whatever the order in which the components run inside that frame.
#include <optional>
#include <string_view>

namespace engine {

enum class KeyCode : int {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape,
};

class Keyboard {
 public:
  // Whether `key` went down in this frame.
  static bool getKeyDown(KeyCode key);
  // The key goes down in the next frame of the current engine.
  static void press(KeyCode key);
  // Forgets every press not yet seen (a new engine, a test's start).
  static void reset();

  // "Q", "q", "7", "Space", "Return", "Escape"; none for any other text.
  static std::optional<KeyCode> keyNamed(std::string_view name);
};

}  // namespace engine
