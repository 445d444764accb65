#pragma once
// Gives the application's headless panels a place on the panel camera's image, so that rays can
// point at them: every panel element under the canvas (a control, a text or an image) that has no
// rectangle yet gets a cell of a grid over the whole image, in the order of the scene, and a graphic;
// an element inside another one (a button's label) is drawn inside it, a little smaller. Elements
// that come later (list rows cloned at run time, which copy their template's place) get the next
// free cells at the next layout; `point` lays out again before it aims.
#include "engine/Scene.h"

class PanelGridLayout : public engine::Component {
  ENGINE_COMPONENT(PanelGridLayout)
 public:
  static constexpr float kWidth = 1920;
  static constexpr float kHeight = 1080;
  static constexpr int kColumns = 16;
  static constexpr float kCellHeight = 45;

  // Lays out whatever has no rectangle yet; returns how many elements got one.
  int layOut();

 protected:
  void onStart() override { layOut(); }

 private:
  void visit(engine::SceneObject& o, engine::SceneObject* enclosing, int& placed);
  int nextCell_ = 0;
};
