#pragma once
// The rectangle of a panel element, in panel units: anchors (0..1 of the parent) and a size.
#include "engine/Scene.h"

namespace ZEDStreaming {

class PanelRect : public engine::Component {
  ENGINE_COMPONENT(PanelRect)
 public:
  float anchorMinX = 0, anchorMinY = 0, anchorMaxX = 1, anchorMaxY = 1;
  float width = 0, height = 0;
};

}  // namespace ZEDStreaming
