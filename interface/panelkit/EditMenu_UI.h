#pragma once
// A tab menu that fades in while the right controller's ray rests on it (or when its small button
// is clicked), fades out in stages a few seconds after the ray leaves, and shows one tab page at a
// time. When the menu is gone the small button takes its place.
#include <functional>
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

  // The physics raycast the hover test uses: the object hit by a ray of at most maxDistance on
  // the named layer, or null. Set by the scene from its physics layer.
  using Raycast = std::function<engine::SceneObject*(const engine::Vector3& origin, const engine::Vector3& direction,
                                                     float maxDistance, const std::string& layer)>;
  static void setRaycast(Raycast raycast);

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
