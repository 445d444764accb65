/*
 * Stores text cut to the character limit and reports changes. A user's edit passes through
 * setText, so onValueChanged comes before onEndEdit, which fires even when the text stayed the
 * same.
 */
#include "engine/panels/InputField.h"

namespace engine {

std::string InputField::limited(std::string text) const {
  if (characterLimit_ <= 0) return text;
  // Counts UTF-8 characters: a continuation byte does not start one.
  int characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Cuts just before the first character over the limit: limit 2 turns "éab" into "éa", which is
    // 3 bytes.
    if (characters == characterLimit_) return text.substr(0, i);
    ++characters;
  }
  return text;
}

void InputField::setText(std::string text) {
  text = limited(std::move(text));
  if (text == text_) return;
  text_ = std::move(text);
  onValueChanged_.invoke(text_);
}

void InputField::setTextWithoutNotify(std::string text) { text_ = limited(std::move(text)); }

bool InputField::userType(std::string text, std::string* why) {
  if (!acceptsUserAction(why)) return false;
  setText(std::move(text));
  // A copy, so that an onEndEdit handler that sets the text does not alter the argument being
  // delivered.
  const std::string final = text_;
  onEndEdit_.invoke(final);
  return true;
}

}  // namespace engine
