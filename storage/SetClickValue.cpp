#include "storage/SetClickValue.h"

#include "engine/panels/Button.h"
#include "storage/ReadCollectJson.h"

void SetClickValue::describe(engine::OperationTable<SetClickValue>& ops) {
  ops.add("SetValue", &SetClickValue::SetValue).add("OnClickMethod", &SetClickValue::OnClickMethod);
}

void SetClickValue::onCreated() {
  if (auto* button = getComponent<engine::Button>())
    button->onClick().addListener([row = engine::Ref<SetClickValue>(this)] {
      if (row) row->OnClickMethod();
    });
}

void SetClickValue::SetValue(const std::string& id, const std::string& name) {
  TaskID = id;
  TaskName = name;
  if (text_id) text_id->setText(id + ":");
  if (text_name) text_name->setText(name);
}

void SetClickValue::OnClickMethod() {
  if (ReadCollectJson::Ins) ReadCollectJson::Ins->ChooseTask(TaskID);
}
