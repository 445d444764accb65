#pragma once
// The rectangle of the stream's image on its panel, in panel units: anchors (0..1 of the parent) and a size.
#include "engine/Scene.h"

namespace ZEDStreaming {

class StreamRect : public engine::Component {
  ENGINE_COMPONENT(StreamRect)
 public:
  float anchorMinX = 0, anchorMinY = 0, anchorMaxX = 1, anchorMaxY = 1;
  float width = 0, height = 0;
};

}  // namespace ZEDStreaming
