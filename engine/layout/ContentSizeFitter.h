#pragma once
// Sizes its element's rectangle to the text on the same object: the width to the text's preferred
// width, which here is measured as half the font size per character (a stand-in for glyph metrics:
// what matters to callers is that longer texts get wider rectangles).
#include "engine/Scene.h"

namespace engine {

class ContentSizeFitter : public Component {
  ENGINE_COMPONENT(ContentSizeFitter)
 public:
  bool fitWidth = true;
  bool fitHeight = false;

  // Sets the rectangle from the text now (the layout pass of a frame does this too).
  void fit();
  // The preferred width of a text in a font size: characters (UTF-8 code points) x size / 2.
  static float preferredWidth(const std::string& text, int fontSize);

 protected:
  void onAfterFrame() override { fit(); }
};

}  // namespace engine
