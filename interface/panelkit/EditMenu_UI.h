#pragma once
// A tab menu that fades in while the right controller's ray rests on it (or when its small button
// is clicked), fades out in stages a few seconds after the ray leaves, and shows one tab page at a
// time. When the menu is gone the small button takes its place.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Scene.h"

namespace engine {
class CanvasGroup;
}

class EditMenu_UI : public engine::Component {
  ENGINE_COMPONENT(EditMenu_UI)
 public:
  EditMenu_UI() = default;
  EditMenu_UI(const EditMenu_UI&) = delete;

  engine::Ref<engine::SceneObject> scaleButton;     // scene
  engine::Ref<engine::CanvasGroup> canvasGroup;     // scene; its object is the menu body
  std::vector<engine::Ref<engine::SceneObject>> PanelObj;  // scene: the tab pages

  // The layer named "UI": the hover test's physics ray looks for the menu's colliders there only.
  static constexpr int kUILayer = 5;
  static constexpr float kHoverDistance = 100.0f;

  bool Ishover() const { return ishover_; }
  void setIshover(bool hover);
  void SetShowPanel(int num);

  static void describe(engine::OperationTable<EditMenu_UI>& ops) { ops.add("SetShowPanel", &EditMenu_UI::SetShowPanel); }

  bool fadingOut() const { return static_cast<bool>(fadeOut_); }

 protected:
  void onStart() override;
  void onEnabled() override;
  void onFrame() override;
  void onDisabled() override;

 private:
  void showOnly(int page);
  void hoverChanged(bool hover);
  engine::Routine fadeIn();
  engine::Routine fadeOut();
  // One frame of a fade to `target` over `duration`; true when it has finished.
  bool fadeFrame(float target, double duration, double& elapsed);

  bool ishover_ = false;
  engine::RoutineHandle fadeOut_;
};
