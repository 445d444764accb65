#pragma once
// Colours an interactor's line by what its ray meets: the valid gradient over a target it may act
// on, the blocked gradient over anything else it hits, the invalid gradient when it hits nothing.
// The line's points are left to whoever draws the ray.
#include "engine/Scene.h"
#include "engine/render/Gradient.h"

namespace engine {

class XRInteractorLineVisual : public Component {
  ENGINE_COMPONENT(XRInteractorLineVisual)
 public:
  Gradient validColorGradient = Gradient::solid(Color::white());
  Gradient invalidColorGradient = Gradient::between({1, 0, 0, 1}, {1, 0, 0, 0});
  Gradient blockedColorGradient = Gradient::between({1, 0.92f, 0.016f, 1}, {1, 0.92f, 0.016f, 0});

 protected:
  void onAfterFrame() override;
};

}  // namespace engine
