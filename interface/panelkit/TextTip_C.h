#pragma once
// The tips' controller: makes the tip view from its packaged resource on first use and hands each
// call to it. Offered to other components; nothing of the system's own calls it.
#include <functional>
#include <string>

#include "engine/Scene.h"
#include "interface/feedback/iDebug.h"

class TextTip_UI;

class TextTip_C : public engine::Component {
  ENGINE_COMPONENT(TextTip_C)
 public:
  TextTip_C() = default;
  TextTip_C(const TextTip_C&) = delete;

  static TextTip_C* Ins() { return ins_; }

  std::string loadPath = "UI/TextTip/TextTip";
  engine::Ref<engine::SceneObject> tipview_Parent;  // scene

  TextTip_UI* tipView() const { return tipView_.get(); }

  void ShowTip(const std::string& value, DebugColor color);
  void ShowTipInGame(const std::string& value);
  void ShowWindow(const std::string& title, const std::string& content, std::function<void()> onConfireBtn,
                  std::function<void()> onConcelBtn);
  void ShowWindow(const std::string& title, const std::string& content, const std::string& confireBtnName,
                  const std::string& concelBtnName, std::function<void()> onConfireBtn,
                  std::function<void()> onConcelBtn);

 protected:
  void onCreated() override;
  void onDestroyed() override;

 private:
  // False when the view's resource is missing (logged).
  bool ensureView();
  static TextTip_C* ins_;
  engine::Ref<TextTip_UI> tipView_;
};
