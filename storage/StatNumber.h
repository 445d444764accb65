#pragma once
// The statistics panel: for every day on which recordings were made, how many there are and how
// long they last in total and on average. The list is rebuilt from Table_RecordData on each press
// of the search button; the days keep the order in which the database returns their first row.
#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "storage/StatisticsNumber.h"

class StatNumber : public engine::Component {
  ENGINE_COMPONENT(StatNumber)
 public:
  // Set in the scene.
  engine::Ref<engine::Button> SearchBtn;
  engine::Ref<engine::SceneObject> StatParent;
  engine::Ref<StatisticsNumber> statisticsRowTemplate;

  void SearchStatDate();

  static void describe(engine::OperationTable<StatNumber>& ops);

 protected:
  void onStart() override;

 private:
  StatisticsNumber& AddRow();
};
