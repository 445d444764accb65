/*
 * Feeds a panel from a static queue of notices. The gate in onFrame opens once more than a second
 * of game time has passed, then either one notice is shown or, with none queued, the hide delay is
 * checked.
 */
#include "interface/feedback/Toast.h"

#include <fmt/format.h>

#include "engine/Time.h"
#include "engine/panels/Text.h"

std::deque<std::string> Toast::message_;
float Toast::lastTime_ = 0;
float Toast::hideStartTime_ = 0;
Toast* Toast::instance_ = nullptr;

void Toast::Show(std::string info) {
  message_.push_back(std::move(info));
  // With the panel hidden, clearing the last tick spares the notice the rest of the current
  // second.
  if (instance_ && instance_->Panel && !instance_->Panel->activeSelf()) lastTime_ = 0;
}

void Toast::Test() { Show(fmt::format("Test {}", static_cast<float>(engine::Time::gameTime()))); }

void Toast::onCreated() { instance_ = this; }

void Toast::onFrame() {
  const auto t = static_cast<float>(engine::Time::gameTime());
  if (t - lastTime_ <= 1.0f) return;
  lastTime_ = t;
  engine::SceneObject* panel = Panel.get();
  if (message_.empty()) {
    if (panel && t - hideStartTime_ > 5.0f) panel->setActive(false);
    return;
  }
  if (panel && !panel->activeSelf()) panel->setActive(true);
  if (auto* label = text.get()) label->setText(message_.front());
  message_.pop_front();
  hideStartTime_ = t;
}

void Toast::onDestroyed() {
  if (instance_ != this) return;
  instance_ = nullptr;
  message_.clear();
  lastTime_ = 0;
  hideStartTime_ = 0;
}
