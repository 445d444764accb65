#pragma once
// The tip view: coloured and plain tips that disappear after 3 s, and a dialog with a title, a
// text and confirm and cancel buttons. A dialog's callbacks are the ones it was shown with: one
// shown without a confirm (or cancel) callback runs none, never an earlier dialog's.
#include <functional>
#include <string>

#include "engine/Scene.h"
#include "interface/feedback/iDebug.h"

namespace engine {
class Text;
class Button;
}  // namespace engine

class TextTip_UI : public engine::Component {
  ENGINE_COMPONENT(TextTip_UI)
 public:
  static constexpr double kTipLifetime = 3.0;

  TextTip_UI() = default;
  TextTip_UI(const TextTip_UI&) = delete;

  engine::Ref<engine::SceneObject> tip;         // template of a coloured tip
  engine::Ref<engine::SceneObject> tip_Ingame;  // template of a plain tip
  engine::Ref<engine::SceneObject> window;
  engine::Ref<engine::Text> window_Title;
  engine::Ref<engine::Text> window_Content;
  engine::Ref<engine::Button> tipMenu_confirmBtn;
  engine::Ref<engine::Button> tipMenu_cancelBtn;
  std::function<void()> onTipConfirmBtn;
  std::function<void()> onTipConcelBtn;

  // Each returns the tip made (destroyed 3 s later).
  engine::SceneObject* ShowTip(const std::string& content, DebugColor color);
  engine::SceneObject* ShowTipInGame(const std::string& content);
  void ShowWindow(const std::string& title, const std::string& content, std::function<void()> onComfireBtn,
                  std::function<void()> onConcelBtn);
  void ShowWindow(const std::string& title, const std::string& content, const std::string& confireBtnName,
                  const std::string& concelBtnName, std::function<void()> onComfireBtn,
                  std::function<void()> onConcelBtn);

  static engine::Text* buttonText(engine::Button* button);

 protected:
  void onCreated() override;

 private:
  engine::SceneObject* showClone(const engine::SceneObject* original, const std::string& text);
  engine::Routine destroyLater(engine::Ref<engine::SceneObject> target, double seconds);
};
