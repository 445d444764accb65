#include "tracking/RecordEvent.h"

void RecordEvent::describe(engine::OperationTable<RecordEvent>& ops) {
  ops.add("OnRecordBtnClick", &RecordEvent::OnRecordBtnClick).add("StartRecord", &RecordEvent::StartRecord);
}

void RecordEvent::onStart() {
  RecordBtn = getComponent<engine::Button>();
  if (RecordBtn)
    RecordBtn->onClick().addListener([guard = engine::Ref<RecordEvent>(this)] {
      if (guard) guard->OnRecordBtnClick();
    });
}

void RecordEvent::OnRecordBtnClick() {
  // The panels have no per-image hit flag: a button that is not interactable refuses pointer
  // clicks in the same way.
  if (RecordBtn) RecordBtn->setInteractable(false);
  invoke("StartRecord", kGuardSeconds);
}

void RecordEvent::StartRecord() {
  if (RecordBtn) RecordBtn->setInteractable(true);
}
