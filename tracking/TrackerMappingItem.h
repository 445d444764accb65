#pragma once
// One row of the robot console's tracker mapping list: a tracker's serial number and the bone
// chosen for it. Rows are copies of a template row; a new row fills its bone list when it is
// created and reports every choice to the console.
#include <string>

#include "engine/Scene.h"
#include "engine/panels/Dropdown.h"
#include "engine/panels/Text.h"

class TrackerMappingItem : public engine::Component {
  ENGINE_COMPONENT(TrackerMappingItem)
 public:
  // Parts of the row (scene).
  engine::Ref<engine::Text> SNtext;
  engine::Ref<engine::Dropdown> dropdown;

  void Init(const std::string& serial);
  // The bone choices of the console, replacing any options the row had.
  void InitBone();
  void OnDropdownValueChanged(int index);

  // A copied row still points at the parts of the row it was copied from; this points it at its
  // own, found at the same place under the row. Parts already under the row stay as they are.
  void AdoptOwnParts();

 protected:
  void onCreated() override;
};
