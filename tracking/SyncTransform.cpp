#include "tracking/SyncTransform.h"

void SyncTransform::onStart() {
  for (std::size_t i = 0; i < Target.size(); ++i) {
    // The call reaches the rule by index, so a list changed later is never read past its end.
    const engine::Ref<SyncTransform> self(this);
    const int listener = Target[i].CCIK_CallBack(SyncObj, [self, i] {
      if (SyncTransform* owner = self.get(); owner && i < owner->Target.size()) owner->Target[i].BeforeIK();
    });
    if (listener) bindings_.push_back({Target[i].CCDIK, listener});
  }
}

void SyncTransform::onFrame() {
  for (SyncBone& rule : Target) {
    if (rule.CCDIK) continue;
    rule.SyncPosition(SyncObj.get());
    rule.SyncRotation(SyncObj.get());
  }
}

void SyncTransform::onDestroyed() {
  for (const Binding& b : bindings_)
    if (ik::CcdChainSolver* solver = b.solver.get()) solver->preUpdate.removeListener(b.listener);
  bindings_.clear();
}
