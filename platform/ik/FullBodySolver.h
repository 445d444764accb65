#pragma once
// Stand-in for the inverse-kinematics library's full-body VR solver. The solve itself is not
// simulated: while the component is enabled, each frame (after the per-frame calls) counts as one
// solve and raises `postUpdate`, which is what the avatar's helpers rely on.
#include "engine/Event.h"
#include "engine/Scene.h"

namespace ik {

class FullBodySolver : public engine::Component {
  ENGINE_COMPONENT(FullBodySolver)
 public:
  // Raised after every solve.
  engine::Event<> postUpdate;

  void solve() {
    ++solves_;
    postUpdate.invoke();
  }
  int solveCount() const { return solves_; }

 protected:
  void onAfterFrame() override { solve(); }

 private:
  int solves_ = 0;
};

}  // namespace ik
