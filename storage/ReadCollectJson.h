#pragma once
// The collection-task list on its panel: reads the server's reply, builds one row per task from the
// row template and keeps the current task, whose id names the remote folder the next uploads go
// into (the recording descriptor's task folder). A reply without tasks sends uploads to "Other";
// one that holds no list at all also clears the rows. Entries that are not tasks with a usable id
// are left out with a warning, and a list that names an id twice is not taken: nothing changes.
//
// After a reply with tasks the first one is current, unless the user has chosen one that the reply
// still lists: that choice stays, and its row shows it. Main thread only.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "storage/CollectTaskHead.h"
#include "storage/SetClickValue.h"

class ReadCollectJson : public engine::Component {
  ENGINE_COMPONENT(ReadCollectJson)
 public:
  static inline ReadCollectJson* Ins = nullptr;

  // The id of the current task; nothing else reads it.
  std::string TaskNow;
  // Set in the scene: the container of the rows and the row template.
  engine::Ref<engine::SceneObject> TaskParent;
  engine::Ref<SetClickValue> TaskTemplate;
  // The rows, by id text.
  std::map<std::string, engine::Ref<SetClickValue>> setClickValues;

  ReadCollectJson() = default;
  ReadCollectJson(const ReadCollectJson&) = delete;
  ReadCollectJson& operator=(const ReadCollectJson&) = delete;

  static void describe(engine::OperationTable<ReadCollectJson>& ops);

  // Parses a reply and rebuilds the rows; a failure is logged and changes nothing.
  void ReadJson(const std::string& json);
  // Makes the task with id text `value` current and shows its row green, the others white.
  void ChooseTask(const std::string& value);

 protected:
  void onCreated() override;
  void onDestroyed() override;

 private:
  // Throws std::invalid_argument when an id is listed twice: such a list is not taken.
  void CheckIds(const std::vector<TaskName>& list);
  void Rebuild(const std::vector<TaskName>& list);
  void ClearRows();
  SetClickValue& AddRow(std::size_t index);
  void SetTaskFolder(const std::string& folder);
  void ColourRows(const std::string& chosen);

  // The task the user chose by its row, while the list still holds it.
  std::string chosen_;
};
