#pragma once
// Drives an arm through two CCD chains: one reaching for the elbow target, one for the hand target.
// Each enabling restarts the chains over four frames (elbow off, on, wrist off, on), and every
// frame in which both targets are set solves the wrist chain, then the elbow chain, at full weight.
#include "engine/Scene.h"
#include "platform/ik/CcdChainSolver.h"

class DualChainIKController : public engine::Component {
  ENGINE_COMPONENT(DualChainIKController)
 public:
  engine::Ref<ik::CcdChainSolver> elbowChainIK;
  engine::Ref<ik::CcdChainSolver> wristChainIK;
  engine::Ref<engine::SceneObject> handTarget;
  engine::Ref<engine::SceneObject> elbowTarget;

  void UpdateIKChain(const engine::Ref<ik::CcdChainSolver>& solver);

 protected:
  void onEnabled() override;
  void onStart() override;
  void onAfterFrame() override;
  void onDisabled() override;

 private:
  engine::Routine IESetCCDEnable();

  engine::RoutineHandle sequence_;
};
