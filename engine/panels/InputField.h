#pragma once
// A one-line text field. A user's edit replaces the text (onValueChanged) and then ends the edit
// (onEndEdit with the final text).
#include <string>

#include "engine/Event.h"
#include "engine/panels/Selectable.h"

namespace engine {

class InputField : public Selectable {
  ENGINE_COMPONENT(InputField)
 public:
  const std::string& text() const { return text_; }
  // Cut to the character limit (in characters, not bytes) when one is set; fires onValueChanged
  // when the text changes.
  void setText(std::string text);
  void setTextWithoutNotify(std::string text);
  int characterLimit() const { return characterLimit_; }
  void setCharacterLimit(int limit) { characterLimit_ = limit; }
  Event<const std::string&>& onValueChanged() { return onValueChanged_; }
  Event<const std::string&>& onEndEdit() { return onEndEdit_; }
  bool userType(std::string text, std::string* why = nullptr);

 private:
  std::string limited(std::string text) const;

  std::string text_;
  int characterLimit_ = 0;
  Event<const std::string&> onValueChanged_;
  Event<const std::string&> onEndEdit_;
};

}  // namespace engine
