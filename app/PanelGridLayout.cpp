/*
 * Walks the objects below its own and gives panel elements a rectangle: outer ones take the next
 * free grid cell, nested ones a place on the element around them. An element that already has a
 * rectangle is left alone unless its PanelGridCell names another object, so the layout can be
 * repeated and places only newcomers.
 */
#include "app/PanelGridLayout.h"

#include "app/PanelGridCell.h"

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/PanelRect.h"
#include "engine/panels/Image.h"
#include "engine/panels/Selectable.h"
#include "engine/panels/Text.h"

using namespace engine;

namespace {

bool isElement(const SceneObject& o) {
  return o.getComponent<Selectable>() || o.getComponent<Text>() || o.getComponent<Image>();
}

}  // namespace

int PanelGridLayout::layOut() {
  int placed = 0;
  if (!getComponent<PanelRect>()) object().addComponent<PanelRect>().size = {kWidth, kHeight};
  for (Transform* child : transform().children()) visit(child->object(), nullptr, placed);
  if (placed > 0)
    if (auto* canvas = getComponent<Canvas>()) canvas->markDirty();
  return placed;
}

void PanelGridLayout::visit(SceneObject& o, SceneObject* enclosing, int& placed) {
  SceneObject* inner = enclosing;
  if (isElement(o)) {
    auto* cell = o.getComponent<PanelGridCell>();
    const bool cloned = cell && cell->placedFor.get() != &o;
    if (!o.getComponent<PanelRect>() || cloned) {
      // A clone brings a copied rectangle, which is reused and given its new place.
      auto& rect = o.getComponent<PanelRect>() ? *o.getComponent<PanelRect>() : o.addComponent<PanelRect>();
      if (!cell) cell = &o.addComponent<PanelGridCell>();
      // Without this a clone would count as new, and take another cell, at each layout.
      cell->placedFor = Ref<SceneObject>(&o);
      if (enclosing) {
        const PanelRect* outer = enclosing->getComponent<PanelRect>();
        rect.size = outer ? outer->size * 0.8f : Vector2{80, 30};
        o.transform().setPosition(enclosing->transform().position());
        o.transform().setRotation(enclosing->transform().rotation());
      } else {
        const float cellWidth = kWidth / kColumns;
        // Cells are 1920 / 16 = 120 wide. Index 17 gives column 1, row 1, with its centre at x =
        // -960 + 180 = -780 and y = 540 - 67.5 = 472.5.
        const int column = nextCell_ % kColumns;
        const int row = nextCell_ / kColumns;
        ++nextCell_;
        rect.size = {cellWidth * 0.9f, kCellHeight * 0.9f};
        // From the upper left, row by row.
        const Vector3 local{-kWidth / 2 + cellWidth * (static_cast<float>(column) + 0.5f),
                            kHeight / 2 - kCellHeight * (static_cast<float>(row) + 0.5f), 0};
        o.transform().setPosition(transform().transformPoint(local));
        o.transform().setRotation(transform().rotation());
      }
      if (!o.getComponent<Graphic>()) o.addComponent<Graphic>();
      ++placed;
    }
    // Set for elements placed earlier too, so a label added later still lands inside its button.
    inner = &o;
  }
  for (Transform* child : o.transform().children()) visit(child->object(), inner, placed);
}
