#pragma once
// An image on a panel: a colour, a named picture and a fill amount (progress bars).
#include <string>

#include "engine/Math.h"
#include "engine/Scene.h"

namespace engine {

class Image : public Component {
  ENGINE_COMPONENT(Image)
 public:
  const Color& color() const { return color_; }
  void setColor(const Color& color) { color_ = color; }
  const std::string& picture() const { return picture_; }
  void setPicture(std::string name) { picture_ = std::move(name); }
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float amount) { fillAmount_ = amount < 0 ? 0 : (amount > 1 ? 1 : amount); }

 private:
  Color color_{1, 1, 1, 1};
  std::string picture_;
  float fillAmount_ = 1.0f;
};

}  // namespace engine
