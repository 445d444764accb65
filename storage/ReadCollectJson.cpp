#include "storage/ReadCollectJson.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>
#include <vector>

#include "engine/Log.h"
#include "engine/panels/Image.h"
#include "storage/FTPManager.h"
#include "storage/TemplateClone.h"

namespace {

const engine::Color kChosen{0.0f, 1.0f, 0.0f, 1.0f};
const engine::Color kNotChosen{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

void ReadCollectJson::describe(engine::OperationTable<ReadCollectJson>& ops) {
  ops.add("ReadJson", &ReadCollectJson::ReadJson).add("ChooseTask", &ReadCollectJson::ChooseTask);
}

void ReadCollectJson::onCreated() { Ins = this; }

void ReadCollectJson::onDestroyed() {
  if (Ins == this) Ins = nullptr;
}

void ReadCollectJson::ReadJson(const std::string& json) {
  try {
    const std::optional<CollectTaskHead> reply = CollectTaskHead::FromJson(json);
    if (!reply || reply->data.list.empty() || !reply->data.list.front()) {
      chosen_.clear();
      SetTaskFolder(FTPManager::kNoTaskFolder);
      return;
    }
    Rebuild(*reply);
  } catch (const std::exception& e) {
    engine::Log::error(e.what());
  }
}

void ReadCollectJson::Rebuild(const CollectTaskHead& reply) {
  const auto& list = reply.data.list;
  bool stillListed = false;
  if (!chosen_.empty())
    for (const auto& task : list)
      if (task && std::to_string(task->id) == chosen_) stillListed = true;
  if (!stillListed) chosen_.clear();
  const std::string current = stillListed ? chosen_ : std::to_string(list.front()->id);
  SetTaskFolder(current);
  TaskNow = current;

  setClickValues.clear();
  if (TaskParent) {
    const engine::SceneObject* templateObject = TaskTemplate ? &TaskTemplate->object() : nullptr;
    for (engine::Transform* child : std::vector<engine::Transform*>(TaskParent->transform().children()))
      if (&child->object() != templateObject) object().scene().destroy(child->object());
  }

  for (const auto& task : list) {
    if (!task) throw std::invalid_argument("a task of the list is null");
    const std::string id = std::to_string(task->id);
    SetClickValue& row = AddRow(setClickValues.size());
    row.SetValue(id, task->taskName);
    if (!setClickValues.emplace(id, engine::Ref<SetClickValue>(&row)).second)
      throw std::invalid_argument(fmt::format("the task id {} is listed more than once", id));
  }
  // The rows are new: the choice that stayed is shown on its new row.
  if (!chosen_.empty()) ColourRows(chosen_);
}

SetClickValue& ReadCollectJson::AddRow(std::size_t index) {
  if (!TaskTemplate || !TaskParent) throw std::logic_error("ReadCollectJson: the row template or the list is not set");
  const engine::SceneObject& templateRoot = TaskTemplate->object();
  engine::SceneObject& clone = object().scene().instantiate(templateRoot, TaskParent.get());
  // Row0, Row1, ... in the order of the list, so that each row can be reached by its path.
  clone.setName(fmt::format("Row{}", index));
  auto* row = clone.getComponent<SetClickValue>();
  if (!row) throw std::logic_error("ReadCollectJson: the row template has no SetClickValue");
  // The clone's labels still point at the template's own.
  row->text_id = TemplateClone::Counterpart(templateRoot, TaskTemplate->text_id.get(), clone);
  row->text_name = TemplateClone::Counterpart(templateRoot, TaskTemplate->text_name.get(), clone);
  clone.setActive(true);
  return *row;
}

void ReadCollectJson::ChooseTask(const std::string& value) {
  TaskNow = value;
  chosen_ = value;
  SetTaskFolder(value);
  ColourRows(value);
}

void ReadCollectJson::SetTaskFolder(const std::string& folder) {
  if (FTPManager::ins) FTPManager::ins->TaskFolder = folder;
}

void ReadCollectJson::ColourRows(const std::string& chosen) {
  for (const auto& [id, row] : setClickValues)
    if (row)
      if (auto* image = row->getComponent<engine::Image>()) image->setColor(row->TaskID == chosen ? kChosen : kNotChosen);
}
