/*
 * Turns queued log messages into coloured rows under the template's parent. Push only appends to a
 * static queue; onFrame drains that queue completely in one pass, picking a row for a message and
 * then its colour and text. Rows and the scroll reset are left to onFrame, so a caller of Push
 * touches no scene object.
 */
#include "interface/feedback/LogView.h"

#include "engine/panels/ScrollView.h"
#include "engine/panels/Text.h"

std::deque<LogData> LogView::waitings_;
LogView* LogView::instance_ = nullptr;

void LogView::Push(std::string condition, std::string stackTrace, engine::LogType type) {
  waitings_.push_back({std::move(condition), std::move(stackTrace), type});
}

engine::Color LogView::colorOf(engine::LogType type) {
  switch (type) {
    case engine::LogType::Assert:
    case engine::LogType::Warning:
      return {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
    case engine::LogType::Error:
    case engine::LogType::Exception:
      return {1, 0, 0, 1};
    case engine::LogType::Info:
      break;
  }
  return {1, 1, 1, 1};
}

void LogView::onCreated() {
  instance_ = this;
  engine::Text* tmp = itemTmp.get();
  if (!tmp) return;
  tmp->object().setActive(false);
  engine::Transform* parent = tmp->transform().parent();
  root_ = parent ? &parent->object() : nullptr;
  scrollRect_ = tmp->object().getComponentInParent<engine::ScrollView>();
}

void LogView::onFrame() {
  if (change_) {
    if (auto* scroll = scrollRect_.get()) scroll->setVerticalPosition(0);
    change_ = false;
  }
  engine::Text* tmp = itemTmp.get();
  engine::SceneObject* root = root_.get();
  // Without a template or container the messages stay queued for a later frame.
  if (!tmp || !root) return;
  while (!waitings_.empty()) {
    LogData data = std::move(waitings_.front());
    waitings_.pop_front();
    engine::Text* row = nullptr;
    // The count is tested before a row is added and includes the template, so the container grows
    // to 21 children and then stays there.
    if (root->transform().childCount() > LogCacheCount) {
      engine::Transform* first = root->transform().child(0);
      row = first->object().getComponent<engine::Text>();
      first->setSiblingIndex(root->transform().childCount() - 1);
    } else {
      engine::SceneObject& clone = object().scene().instantiate(tmp->object(), root);
      row = clone.getComponent<engine::Text>();
    }
    if (!row) continue;
    // Rows come from a template that onCreated switched off, so they are switched on here.
    row->object().setActive(true);
    row->setColor(colorOf(data.LogType));
    row->setText(data.Condition);
    change_ = true;
  }
}

void LogView::onDestroyed() {
  // A view replaced by a newer one leaves the queue alone, since the newer one now drains it.
  if (instance_ == this) {
    instance_ = nullptr;
    waitings_.clear();
  }
}
