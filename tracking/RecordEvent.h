#pragma once
// A guard on a record button: after a click the button takes no pointer hits for 2 s of game
// time, so a double tap cannot start and at once stop a recording. Other callers of the session
// (voice, upload, the console's calls) are not held back.
#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"

class RecordEvent : public engine::Component {
  ENGINE_COMPONENT(RecordEvent)
 public:
  static constexpr double kGuardSeconds = 2.0;

  // The button on this component's own object, found before the first frame.
  engine::Ref<engine::Button> RecordBtn;

  static void describe(engine::OperationTable<RecordEvent>& ops);

  void OnRecordBtnClick();
  // Makes the button take pointer hits again; starts no recording.
  void StartRecord();

 protected:
  void onStart() override;
};
