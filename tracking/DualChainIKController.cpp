/*
 * Gives an elbow and a wrist chain solver their targets at start and updates both by hand after
 * each frame. Enabling the component also starts a routine that switches the elbow solver off and
 * on, then the wrist solver, one step per frame; disabling the component cancels it.
 */
#include "tracking/DualChainIKController.h"

namespace {

void setSolverEnabled(const engine::Ref<ik::CcdChainSolver>& solver, bool on) {
  if (ik::CcdChainSolver* s = solver.get()) s->setEnabled(on);
}

}  // namespace

void DualChainIKController::onStart() {
  if (!elbowChainIK || !wristChainIK) return;
  elbowChainIK->target = elbowTarget;
  wristChainIK->target = handTarget;
}

void DualChainIKController::onEnabled() {
  // A sequence still running is stopped first, so two never toggle the solvers at once.
  if (sequence_) stopRoutine(sequence_);
  sequence_ = startRoutine(IESetCCDEnable());
}

void DualChainIKController::onDisabled() {
  if (sequence_) stopRoutine(sequence_);
  sequence_ = {};
}

engine::Routine DualChainIKController::IESetCCDEnable() {
  setSolverEnabled(elbowChainIK, false);
  co_await engine::nextFrame();
  setSolverEnabled(elbowChainIK, true);
  co_await engine::nextFrame();
  setSolverEnabled(wristChainIK, false);
  co_await engine::nextFrame();
  setSolverEnabled(wristChainIK, true);
}

void DualChainIKController::onAfterFrame() {
  if (!handTarget || !elbowTarget) return;
  UpdateIKChain(wristChainIK);
  UpdateIKChain(elbowChainIK);
}

void DualChainIKController::UpdateIKChain(const engine::Ref<ik::CcdChainSolver>& solver) {
  ik::CcdChainSolver* s = solver.get();
  if (!s) return;
  s->positionWeight = 1.0f;
  s->update();
}
