#pragma once
// Stand-in for the inverse-kinematics library's CCD solver: a chain of bones (root first, the last
// one the end that reaches) turned bone by bone, from the one before the end back to the root, so
// that the end comes closer to the target (cyclic coordinate descent). One update raises
// `preUpdate`, then solves `iterations` passes, each turn scaled by `positionWeight`; while the
// component is enabled it also updates itself once per frame, after the per-frame calls.
#include <vector>

#include "engine/Event.h"
#include "engine/Scene.h"

namespace ik {

class CcdChainSolver : public engine::Component {
  ENGINE_COMPONENT(CcdChainSolver)
 public:
  std::vector<engine::Ref<engine::SceneObject>> bones;
  engine::Ref<engine::SceneObject> target;
  float positionWeight = 1.0f;
  int iterations = 4;
  // A pass stops early once the end is this close to the target.
  float tolerance = 1e-4f;

  // Raised at the start of every update, before any bone turns.
  engine::Event<> preUpdate;

  // One solve towards the target; nothing but the event without a target or with fewer than two
  // bones.
  void update();
  int updateCount() const { return updates_; }

 protected:
  void onAfterFrame() override { update(); }

 private:
  int updates_ = 0;
};

}  // namespace ik
