/*
 * Turns a per-frame ray test into hover changes, and those into fades of the menu body. onFrame
 * decides whether the menu is hovered, setIshover drops repeats, and hoverChanged starts the
 * matching coroutine, so a fade begins once per change and not once per frame. Both coroutines
 * work through fadeFrame on the group's current alpha, and fadeOut_ is the handle by which a
 * returning ray cancels a fade-out.
 */
#include "interface/panelkit/EditMenu_UI.h"

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/panels/Button.h"
#include "engine/panels/CanvasGroup.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "interface/controls/InputMgr.h"

void EditMenu_UI::onStart() {
  if (auto* button = scaleButton.get())
    if (auto* click = button->getComponent<engine::Button>()) {
      engine::Ref<EditMenu_UI> self(this);
      // A click counts as a hover only until the next onFrame: if the ray is not on the menu then,
      // the staged fade-out starts.
      click->onClick().addListener([self] {
        if (self) self->setIshover(true);
      });
    }
}

void EditMenu_UI::onEnabled() { showOnly(0); }
void EditMenu_UI::onDisabled() { showOnly(0); }

void EditMenu_UI::SetShowPanel(int num) { showOnly(num); }

void EditMenu_UI::showOnly(int page) {
  for (auto& p : PanelObj)
    if (p) p->setActive(false);
  // A page outside the list, such as -1, leaves every page closed.
  if (page >= 0 && page < static_cast<int>(PanelObj.size()) && PanelObj[static_cast<std::size_t>(page)])
    PanelObj[static_cast<std::size_t>(page)]->setActive(true);
}

void EditMenu_UI::onFrame() {
  engine::Vector3 origin{0, 0, 0}, direction{0, 0, 0};
  if (InputMgr* input = InputMgr::Instance()) {
    if (const engine::XRRayInteractor* right = input->GetRightRayInteractor())
      right->getLineOriginAndDirection(origin, direction);
  }
  const float length = direction.length();
  // Without a right interactor the direction stays zero, and dividing by its length would give
  // NaN.
  direction = length > 0.00001f ? direction / length : engine::Vector3{0, 0, 0};
  engine::RaycastHit rayHit;
  engine::SceneObject* hit = nullptr;
  if (engine::Physics::raycast(origin, direction, rayHit, kHoverDistance, engine::LayerMask::of(kUILayer)) && rayHit.collider)
    hit = &rayHit.collider->object();
  if (hit) engine::Log::info("hit=" + hit->name());
  bool hovered = false;
  // The collider hit may belong to a descendant, so the walk climbs the parents until it meets
  // this object.
  for (const engine::SceneObject* o = hit; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
    if (o == &object()) hovered = true;
  setIshover(hovered);
}

void EditMenu_UI::setIshover(bool hover) {
  if (hover == ishover_) return;
  ishover_ = hover;
  hoverChanged(hover);
}

void EditMenu_UI::hoverChanged(bool hover) {
  if (hover) {
    // Stopped first, or the old fade-out would go on pulling alpha down and finally deactivate the
    // body.
    if (fadeOut_) stopRoutine(fadeOut_);
    fadeOut_ = {};
    if (auto* group = canvasGroup.get()) group->object().setActive(true);
    startRoutine(fadeIn());
  } else {
    // A fade-in still running needs no stop: it lasts about 0.2 s, while fadeOut waits 2.5 s
    // before touching alpha.
    fadeOut_ = startRoutine(fadeOut());
  }
}

bool EditMenu_UI::fadeFrame(float target, double duration, double& elapsed) {
  engine::CanvasGroup* group = canvasGroup.get();
  if (!group) return true;
  if (elapsed >= duration) {
    group->setAlpha(target);
    return true;
  }
  elapsed += engine::Time::delta();
  const float k = engine::MathUtil::clamp01(duration > 0 ? static_cast<float>(elapsed / duration) : 1.0f);
  // Moves by a growing share of the remaining distance, from whatever alpha is now. From 0 to 1
  // over 0.2 s with 0.05 s frames: 0.25, 0.625, 0.906, 1.
  group->setAlpha(group->alpha() + k * (target - group->alpha()));
  return false;
}

engine::Routine EditMenu_UI::fadeIn() {
  double elapsed = 0;
  while (!fadeFrame(1.0f, 0.2, elapsed)) co_await engine::nextFrame();
}

engine::Routine EditMenu_UI::fadeOut() {
  // Uninterrupted, the stages take about 5 s: wait 2.5, fade to half in 0.5, hold 1.5, fade to
  // clear in 0.5.
  co_await engine::waitSeconds(2.5);
  double elapsed = 0;
  while (!fadeFrame(0.5f, 0.5, elapsed)) co_await engine::nextFrame();
  if (auto* group = canvasGroup.get()) group->setAlpha(0.5f);
  co_await engine::waitSeconds(1.5);
  elapsed = 0;
  while (!fadeFrame(0.0f, 0.5, elapsed)) co_await engine::nextFrame();
  if (auto* group = canvasGroup.get()) group->setAlpha(0.0f);
  if (auto* button = scaleButton.get()) button->setActive(true);
  if (auto* group = canvasGroup.get()) group->object().setActive(false);
  // Cleared at the end so that fadingOut() turns false and a later hover does not stop a finished
  // routine.
  fadeOut_ = {};
}
