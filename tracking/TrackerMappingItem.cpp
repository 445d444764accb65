/*
 * Ties a tracker's serial to a bone picked from a dropdown and passes the pick to the console. On
 * creation a row first swaps references into another row for its own parts, then fills the
 * options, then starts listening. The serial is kept only in the row's text, so that text is also
 * the key handed to the console.
 */
#include "tracking/TrackerMappingItem.h"

#include <vector>

#include "engine/Log.h"
#include "engine/Transform.h"
#include "tracking/Robot_Console.h"

namespace {

bool isUnder(const engine::SceneObject& part, const engine::SceneObject& row) {
  for (const engine::Transform* t = &part.transform(); t; t = t->parent())
    if (&t->object() == &row) return true;
  return false;
}

// The object under `row` at the place that `part` holds under the row it belongs to (its nearest
// ancestor with a mapping row component); null when there is no such row or place.
engine::SceneObject* samePlace(const engine::SceneObject& part, engine::SceneObject& row) {
  // Sibling indices are collected from the part upwards and replayed in reverse: a part that is
  // child 1 of the row's child 0 gives {1, 0}, walked down as 0, then 1.
  std::vector<int> steps;
  const engine::Transform* t = &part.transform();
  while (t && !t->object().getComponent<TrackerMappingItem>()) {
    steps.push_back(t->siblingIndex());
    t = t->parent();
  }
  if (!t) return nullptr;
  engine::Transform* at = &row.transform();
  for (auto it = steps.rbegin(); it != steps.rend() && at; ++it) at = at->child(*it);
  return at ? &at->object() : nullptr;
}

template <class T>
void adopt(engine::Ref<T>& ref, engine::SceneObject& row) {
  const T* part = ref.get();
  if (!part || isUnder(part->object(), row)) return;
  engine::SceneObject* place = samePlace(part->object(), row);
  // A part without a counterpart becomes null instead of staying on the other row, so users of the
  // reference must test it.
  ref = place ? place->getComponent<T>() : nullptr;
}

}  // namespace

void TrackerMappingItem::AdoptOwnParts() {
  adopt(SNtext, object());
  adopt(dropdown, object());
}

void TrackerMappingItem::onCreated() {
  // Has to precede the listener below, or a copied row would listen to the dropdown of the row it
  // came from.
  AdoptOwnParts();
  InitBone();
  if (dropdown) {
    const engine::Ref<TrackerMappingItem> self(this);
    dropdown->onValueChanged().addListener([self](int index) {
      if (self) self->OnDropdownValueChanged(index);
    });
  }
}

void TrackerMappingItem::Init(const std::string& serial) {
  if (SNtext) SNtext->setText(serial);
}

void TrackerMappingItem::InitBone() {
  if (!dropdown) return;
  dropdown->clearOptions();
  if (Robot_Console::Ins) dropdown->addOptions(Robot_Console::Ins->Bonelist);
}

void TrackerMappingItem::OnDropdownValueChanged(int index) {
  if (!dropdown || !SNtext || !Robot_Console::Ins) return;
  const auto& options = dropdown->options();
  if (index < 0 || static_cast<std::size_t>(index) >= options.size()) return;
  const std::string bone = options[static_cast<std::size_t>(index)];
  Robot_Console::Ins->SelectMappingValue(SNtext->text(), bone);
  engine::Log::error("Selected bone: " + bone);
}
