#pragma once
// Copies chosen position and rotation axes from one source node onto avatar bones (see SyncBone):
// the rules with a CCD chain are bound to it once, before the first frame; the others copy every
// frame.
#include <vector>

#include "engine/Scene.h"
#include "tracking/SyncBone.h"

class SyncTransform : public engine::Component {
  ENGINE_COMPONENT(SyncTransform)
 public:
  engine::Ref<engine::SceneObject> SyncObj;
  std::vector<SyncBone> Target;

 protected:
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  struct Binding {
    engine::Ref<ik::CcdChainSolver> solver;
    int listener;
  };
  std::vector<Binding> bindings_;
};
