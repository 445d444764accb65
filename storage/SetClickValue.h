#pragma once
// One row of the collection-task list: the task's id and name on two labels. A click on the row's
// own button makes its task the current one. Rows are cloned from a template, whose labels the
// list re-points at the clone's own before the row is shown.
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Text.h"

class SetClickValue : public engine::Component {
  ENGINE_COMPONENT(SetClickValue)
 public:
  std::string TaskID;
  std::string TaskName;
  // Set in the template.
  engine::Ref<engine::Text> text_id;
  engine::Ref<engine::Text> text_name;

  static void describe(engine::OperationTable<SetClickValue>& ops);

  void SetValue(const std::string& id, const std::string& name);
  void OnClickMethod();

 protected:
  // Event listeners are not cloned with the row: each row binds its own button.
  void onCreated() override;
};
