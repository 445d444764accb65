/*
 * Gives other components one access point for tips and dialogs. Each call first goes through
 * ensureView, which loads the view once and keeps it in tipView_, then passes its arguments on.
 * When no view can be had, the call does nothing.
 */
#include "interface/panelkit/TextTip_C.h"

#include "engine/Log.h"
#include "engine/templates/TemplateRegistry.h"
#include "interface/panelkit/TextTip_UI.h"

TextTip_C* TextTip_C::ins_ = nullptr;

void TextTip_C::onCreated() { ins_ = this; }
void TextTip_C::onDestroyed() {
  // A controller created later may have taken over ins_, so only the current holder clears it.
  if (ins_ == this) ins_ = nullptr;
}

bool TextTip_C::ensureView() {
  if (tipView_) return true;
  engine::SceneObject* view = engine::TemplateRegistry::load(loadPath, tipview_Parent.get());
  if (!view) {
    // tipView_ stays empty here, so the next call tries the load again.
    engine::Log::error("[TextTip] no view at " + loadPath);
    return false;
  }
  tipView_ = view->getComponentInChildren<TextTip_UI>(true);
  return static_cast<bool>(tipView_);
}

void TextTip_C::ShowTip(const std::string& value, DebugColor color) {
  if (ensureView()) tipView_->ShowTip(value, color);
}
void TextTip_C::ShowTipInGame(const std::string& value) {
  if (ensureView()) tipView_->ShowTipInGame(value);
}
void TextTip_C::ShowWindow(const std::string& title, const std::string& content, std::function<void()> onConfireBtn,
                           std::function<void()> onConcelBtn) {
  // The callbacks are moved on, so the view becomes their owner.
  if (ensureView()) tipView_->ShowWindow(title, content, std::move(onConfireBtn), std::move(onConcelBtn));
}
void TextTip_C::ShowWindow(const std::string& title, const std::string& content, const std::string& confireBtnName,
                           const std::string& concelBtnName, std::function<void()> onConfireBtn,
                           std::function<void()> onConcelBtn) {
  if (ensureView())
    tipView_->ShowWindow(title, content, confireBtnName, concelBtnName, std::move(onConfireBtn), std::move(onConcelBtn));
}
