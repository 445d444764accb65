#pragma once
// A text on a panel (rich-text colour markup is kept as written).
#include <string>

#include "engine/Math.h"
#include "engine/Scene.h"

namespace engine {

class Text : public Component {
  ENGINE_COMPONENT(Text)
 public:
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const Color& color() const { return color_; }
  void setColor(const Color& color) { color_ = color; }
  int fontSize() const { return fontSize_; }
  void setFontSize(int size) { fontSize_ = size; }

 private:
  std::string text_;
  Color color_{1, 1, 1, 1};
  int fontSize_ = 14;
};

}  // namespace engine
