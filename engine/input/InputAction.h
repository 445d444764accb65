#pragma once
// An input action: a named input that reads whichever device controls its bindings name, so that
// code asks "is confirm pressed" rather than which device and field carries it.
//
// A binding is a control path: "<Layout>/control" names that control on every device of the
// layout, "*/control" on every device that has one. While the action is enabled its controls are
// found again whenever devices are added or removed.
//
// Of several bound controls the one actuated most wins (the largest float reading). A button
// action is pressed while any bound control is actuated; a value action performs whenever its
// value changes to a non-zero value and is canceled when it returns to zero.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/input/InputControl.h"

namespace engine {

class InputAction {
 public:
  enum class Type { Button, Value };

  explicit InputAction(std::string name, Type type = Type::Button, std::string binding = {});
  ~InputAction();
  InputAction(const InputAction&) = delete;
  InputAction& operator=(const InputAction&) = delete;

  const std::string& name() const { return name_; }
  Type type() const { return type_; }
  void addBinding(std::string path);
  const std::vector<std::string>& bindings() const { return bindings_; }

  void enable();
  void disable();
  bool enabled() const { return enabled_; }

  // The bound controls found at the last device change (empty while disabled).
  const std::vector<InputControl*>& controls() const { return controls_; }
  // The winning control of the last update, or null.
  InputControl* activeControl() const { return active_; }

  bool isPressed() const { return pressed_; }
  bool wasPressedThisFrame() const { return pressed_ && !wasPressed_; }
  bool wasReleasedThisFrame() const { return !pressed_ && wasPressed_; }

  float readFloat() const { return value_; }
  Vector2 readVector2() const { return vector_; }
  std::int32_t readInteger() const;

  // Raised in the input update: performed on a press (button) or a new non-zero value (value),
  // canceled on the release or the return to zero.
  Event<InputAction&> performed;
  Event<InputAction&> canceled;

 private:
  friend class InputSystem;
  void resolve();
  void forgetControls();
  void update();

  std::string name_;
  Type type_;
  std::vector<std::string> bindings_;
  std::vector<InputControl*> controls_;
  InputControl* active_ = nullptr;
  bool enabled_ = false;
  bool pressed_ = false;
  bool wasPressed_ = false;
  float value_ = 0;
  Vector2 vector_{0, 0};
};

}  // namespace engine
