#include "storage/ReadCollectJson.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/Log.h"
#include "engine/panels/Image.h"
#include "storage/FTPManager.h"
#include "storage/TemplateClone.h"

namespace {

const engine::Color kChosen{0.0f, 1.0f, 0.0f, 1.0f};
const engine::Color kNotChosen{1.0f, 1.0f, 1.0f, 1.0f};
constexpr std::size_t kLeftOutTold = 10;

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
    const TaskListReading reading = TaskListReading::FromJson(json);
    if (!reading.noList.empty()) {
      // Rows of an earlier list would offer tasks the server no longer gave.
      engine::Log::error(fmt::format("Task list: {}; the rows are cleared and uploads go to \"{}\"", reading.noList,
                                     FTPManager::kNoTaskFolder));
      chosen_.clear();
      SetTaskFolder(FTPManager::kNoTaskFolder);
      ClearRows();
      return;
    }
    // A reply may hold thousands of entries: enough lines to see what is wrong, then a count.
    const std::size_t told = std::min(reading.leftOut.size(), kLeftOutTold);
    for (std::size_t i = 0; i < told; ++i)
      engine::Log::warning("Task list: " + reading.leftOut[i] + "; it is left out");
    if (reading.leftOut.size() > told)
      engine::Log::warning(
          fmt::format("Task list: {} more entries of the list are left out", reading.leftOut.size() - told));
    const auto& list = reading.reply.data.list;
    if (list.empty()) {
      chosen_.clear();
      SetTaskFolder(FTPManager::kNoTaskFolder);
      return;
    }
    CheckIds(list);
    Rebuild(list);
  } catch (const std::exception& e) {
    engine::Log::error(e.what());
  }
}

void ReadCollectJson::CheckIds(const std::vector<TaskName>& list) {
  std::set<std::int32_t> seen;
  for (const TaskName& task : list)
    if (!seen.insert(task.id).second)
      throw std::invalid_argument(
          fmt::format("Task list: the task id {} is listed more than once; the list is not taken", task.id));
}

void ReadCollectJson::Rebuild(const std::vector<TaskName>& list) {
  bool stillListed = false;
  if (!chosen_.empty())
    for (const TaskName& task : list)
      if (std::to_string(task.id) == chosen_) stillListed = true;
  if (!stillListed) chosen_.clear();
  const std::string current = stillListed ? chosen_ : std::to_string(list.front().id);
  SetTaskFolder(current);
  TaskNow = current;

  ClearRows();
  for (const TaskName& task : list) {
    const std::string id = std::to_string(task.id);
    SetClickValue& row = AddRow(setClickValues.size());
    row.SetValue(id, task.taskName);
    setClickValues.emplace(id, engine::Ref<SetClickValue>(&row));
  }
  // The rows are new: the choice that stayed is shown on its new row.
  if (!chosen_.empty()) ColourRows(chosen_);
}

void ReadCollectJson::ClearRows() {
  setClickValues.clear();
  if (!TaskParent) return;
  const engine::SceneObject* templateObject = TaskTemplate ? &TaskTemplate->object() : nullptr;
  for (engine::Transform* child : std::vector<engine::Transform*>(TaskParent->transform().children()))
    if (&child->object() != templateObject) object().scene().destroy(child->object());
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
