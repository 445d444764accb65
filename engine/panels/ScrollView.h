#pragma once
// A scrolling list: rows live under its content object; the scroll position runs from 0 (bottom)
// to 1 (top).
#include "engine/Scene.h"

namespace engine {

class ScrollView : public Component {
  ENGINE_COMPONENT(ScrollView)
 public:
  SceneObject* content() const { return content_.get(); }
  void setContent(SceneObject* content) { content_ = content; }
  float verticalPosition() const { return verticalPosition_; }
  void setVerticalPosition(float position) { verticalPosition_ = position < 0 ? 0 : (position > 1 ? 1 : position); }

 private:
  Ref<SceneObject> content_;
  float verticalPosition_ = 1.0f;
};

}  // namespace engine
