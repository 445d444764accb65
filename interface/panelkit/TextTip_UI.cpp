/*
 * Shows short-lived tips by cloning templates, and one reusable dialog by refilling the same
 * window. Tips go through showClone, which also starts the routine that destroys the clone. The
 * dialog's buttons are wired once, in onCreated; their listeners read the callback members at
 * click time, so ShowWindow only has to replace those members.
 */
#include "interface/panelkit/TextTip_UI.h"

#include "engine/panels/Button.h"
#include "engine/panels/Text.h"

// Searches below the button with the inactive flag set, so the label of a hidden cancel button can
// still be written.
engine::Text* TextTip_UI::buttonText(engine::Button* button) {
  return button ? button->object().getComponentInChildren<engine::Text>(true) : nullptr;
}

// Wired when the view is made, not at its first frame: the view is made on first use, often for a
// dialog that the user may answer before the next frame begins.
void TextTip_UI::onCreated() {
  engine::Ref<TextTip_UI> self(this);
  if (auto* confirm = tipMenu_confirmBtn.get())
    confirm->onClick().addListener([self] {
      if (!self) return;
      if (self->onTipConfirmBtn) self->onTipConfirmBtn();
      // self is tested again because the callback just run may have destroyed this view.
      if (self && self->window) self->window->setActive(false);
    });
  if (auto* cancel = tipMenu_cancelBtn.get())
    cancel->onClick().addListener([self] {
      if (!self) return;
      if (self->onTipConcelBtn) self->onTipConcelBtn();
      if (self && self->window) self->window->setActive(false);
    });
}

engine::Routine TextTip_UI::destroyLater(engine::Ref<engine::SceneObject> target, double seconds) {
  co_await engine::waitSeconds(seconds);
  // The target is held as a Ref and looked up after the wait, since the tip may have been removed
  // by other means meanwhile.
  if (engine::SceneObject* o = target.get()) object().scene().destroy(*o);
}

engine::SceneObject* TextTip_UI::showClone(const engine::SceneObject* original, const std::string& text) {
  const engine::SceneObject* templ = tip.get();
  // Both kinds of tip are placed under the parent of `tip`, so a plain tip also needs that
  // template set; otherwise nothing is made and null is returned.
  if (!original || !templ) return nullptr;
  engine::Transform* parent = templ->transform().parent();
  engine::SceneObject& clone = object().scene().instantiate(*original, parent ? &parent->object() : nullptr);
  if (auto* label = clone.getComponentInChildren<engine::Text>(true)) label->setText(text);
  // The clone is switched on explicitly, which lets the templates themselves stay inactive in the
  // scene.
  clone.setActive(true);
  startRoutine(destroyLater(engine::Ref<engine::SceneObject>(&clone), kTipLifetime));
  return &clone;
}

engine::SceneObject* TextTip_UI::ShowTip(const std::string& content, DebugColor color) {
  return showClone(tip.get(), iDebug::Colored(content, color));
}

engine::SceneObject* TextTip_UI::ShowTipInGame(const std::string& content) { return showClone(tip_Ingame.get(), content); }

void TextTip_UI::ShowWindow(const std::string& title, const std::string& content, std::function<void()> onComfireBtn,
                            std::function<void()> onConcelBtn) {
  if (auto* w = window.get()) w->setActive(true);
  if (auto* t = window_Title.get()) t->setText(title);
  if (auto* t = window_Content.get()) t->setText(content);
  // Replacing, not keeping: a dialog without its own action must not run the last dialog's.
  onTipConfirmBtn = std::move(onComfireBtn);
  // The default labels are written on each call, so names given to an earlier dialog do not
  // linger.
  if (auto* t = buttonText(tipMenu_confirmBtn.get())) t->setText("确认");
  // Read before the move below, which leaves onConcelBtn in an unspecified state. Without a cancel
  // callback the cancel button is hidden.
  const bool hasCancel = static_cast<bool>(onConcelBtn);
  onTipConcelBtn = std::move(onConcelBtn);
  if (auto* cancel = tipMenu_cancelBtn.get()) cancel->object().setActive(hasCancel);
  if (auto* t = buttonText(tipMenu_cancelBtn.get())) t->setText("取消");
}

void TextTip_UI::ShowWindow(const std::string& title, const std::string& content, const std::string& confireBtnName,
                            const std::string& concelBtnName, std::function<void()> onComfireBtn,
                            std::function<void()> onConcelBtn) {
  ShowWindow(title, content, std::move(onComfireBtn), std::move(onConcelBtn));
  // The names must come after the shorter overload, which has just set the default labels.
  if (auto* t = buttonText(tipMenu_confirmBtn.get())) t->setText(confireBtnName);
  if (auto* t = buttonText(tipMenu_cancelBtn.get())) t->setText(concelBtnName);
}
