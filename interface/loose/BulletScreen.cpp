/*
 * Sends queued comments drifting leftward across a board, one at a time, at random intervals and
 * on random rows. onStart measures the board and template and derives the row heights; onFrame
 * counts down, turns a random queued text into an object through createComment, and clears away
 * the oldest object once it has left the board. A comment can therefore end in two ways, through
 * that check or through its tween's completion, and both take it out of the object queue.
 */
#include "interface/loose/BulletScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/layout/ContentSizeFitter.h"
#include "engine/canvas/PanelRect.h"
#include "engine/panels/Text.h"
#include "engine/tween/Tween.h"

BulletScreen* BulletScreen::single_ = nullptr;

const std::vector<std::string>& BulletScreen::sampleComments() {
  static const std::vector<std::string> lines = {
      "床前明月光", "疑是地上霜", "举头望明月", "低头思故乡", "白日依山尽", "黄河入海流", "欲穷千里目",
      "更上一层楼", "春眠不觉晓", "处处闻啼鸟", "夜来风雨声", "花落知多少", "红豆生南国", "春来发几枝",
      "愿君多采撷", "此物最相思", "千山鸟飞绝", "万径人踪灭", "这条弹幕飘过去了吗？"};
  return lines;
}

void BulletScreen::PushComments(std::string comment) { m_ListStrBulletScreenComments.push_back(std::move(comment)); }

void BulletScreen::pushSamples() {
  for (const auto& line : sampleComments()) PushComments(line);
}

std::vector<int> BulletScreen::linesFor(float boardHeight, float templateHeight) {
  std::vector<int> lines;
  const int h = static_cast<int>(std::ceil(templateHeight));
  // A template without height would give a line count without bound: no lines at all.
  if (h <= 0) return lines;
  // With a board height of 100 and a template height of 29.5, h is 30 and n is 4 - 1 = 3, giving
  // rows centred at 15, 45 and 75.
  const int n = static_cast<int>(std::ceil(boardHeight / static_cast<float>(h))) - 1;
  for (int i = 0; i < n; ++i) lines.push_back(h / 2 + i * h);
  return lines;
}

float BulletScreen::randomBetween(const engine::Vector2& range) {
  // The ends of the range may come in either order.
  const float lo = std::min(range.x, range.y), hi = std::max(range.x, range.y);
  if (lo == hi) return lo;
  // The distribution leaves out its upper bound, so the bound is moved one float step up to let hi
  // itself be drawn.
  return std::uniform_real_distribution<float>(lo, std::nextafter(hi, hi + 1.0f))(random_);
}

void BulletScreen::onCreated() { single_ = this; }

void BulletScreen::onDestroyed() {
  // A newer screen may have taken the slot already and must keep it.
  if (single_ == this) single_ = nullptr;
}

void BulletScreen::onStart() {
  textpositon = {0, 0, 0};
  textrotation = engine::Quaternion::identity();
  timeCount_ = randomBetween(m_V2BulletScreenCommentInterval);
  if (auto* board = m_BulletScreenRange.get()) parentSize = board->size;
  if (auto* templ = commentTemplate.get())
    if (auto* rect = templ->getComponent<engine::PanelRect>()) textSize = rect->size;
  // Needs both sizes read above. They are taken once, so a later resize of the board does not
  // change the rows.
  m_ListIBulletScreenVerticalPosition = linesFor(parentSize.y, textSize.y);
}

void BulletScreen::onFrame() {
  // The countdown stands still while no comment is queued.
  if (m_ListStrBulletScreenComments.empty()) return;
  timeCount_ -= static_cast<float>(engine::Time::delta());
  if (timeCount_ <= 0) {
    if (m_ListIBulletScreenVerticalPosition.empty()) {
      engine::Log::info("Waiting for an empty line...");
    } else {
      // n must be at least 1, since n - 1 would wrap around at 0; both lists have been found
      // non-empty by this point.
      auto pick = [this](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); };
      const int y = m_ListIBulletScreenVerticalPosition[pick(m_ListIBulletScreenVerticalPosition.size())];
      const std::size_t which = pick(m_ListStrBulletScreenComments.size());
      createComment(m_ListStrBulletScreenComments[which], y);
      timeCount_ = randomBetween(m_V2BulletScreenCommentInterval);
      // Erased after createComment, which receives the text by reference into this list.
      m_ListStrBulletScreenComments.erase(m_ListStrBulletScreenComments.begin() + static_cast<std::ptrdiff_t>(which));
    }
  }
  while (!m_QueueGOComments.empty() && !m_QueueGOComments.front()) m_QueueGOComments.pop_front();
  // At most one comment, the oldest, is checked and removed here per frame.
  if (!m_QueueGOComments.empty()) {
    engine::SceneObject* oldest = m_QueueGOComments.front().get();
    auto* rect = oldest->getComponent<engine::PanelRect>();
    const float width = rect ? rect->size.x : 0.0f;
    // For a board 800 wide and a comment 100 wide, the limit is x below -500. A comment without a
    // PanelRect counts as having no width.
    if (oldest->transform().localPosition().x < -0.5f * parentSize.x - width) {
      m_QueueGOComments.pop_front();
      object().scene().destroy(*oldest);
    }
  }
}

void BulletScreen::createComment(const std::string& text, int y) {
  engine::SceneObject* templ = commentTemplate.get();
  engine::PanelRect* board = m_BulletScreenRange.get();
  if (!templ || !board) return;
  engine::SceneObject& comment = object().scene().instantiate(*templ, &board->object());
  comment.transform().setLocalPose(textpositon, textrotation);
  comment.transform().setLocalScale({1, 1, 1});
  comment.setActive(true);
  if (auto* label = comment.getComponentInChildren<engine::Text>(true)) label->setText(text);
  auto* rect = comment.getComponent<engine::PanelRect>();
  if (!rect) rect = &comment.addComponent<engine::PanelRect>();
  // Anchored to the board's bottom right corner with the pivot at the middle of its left edge, the
  // comment starts just outside the right side, and y is the height of its centre above the
  // bottom.
  rect->anchorMin = rect->anchorMax = {1, 0};
  rect->pivot = {0, 0.5f};
  auto* fitter = comment.getComponent<engine::ContentSizeFitter>();
  if (!fitter) fitter = &comment.addComponent<engine::ContentSizeFitter>();
  // Must follow setText and come before the tween, whose target uses the fitted width.
  fitter->fit();
  rect->setAnchoredPosition({0, static_cast<float>(y)});
  // The callback holds Refs, not raw pointers, because onFrame may have destroyed the comment, or
  // the screen may be gone, before the tween completes.
  engine::Ref<engine::SceneObject> self(&comment);
  engine::Ref<BulletScreen> board_(this);
  // The target lies further left for wider comments: a width of 120 gives x = -1120.
  engine::Tweens::localMoveX(comment.transform(), -1000.0f - rect->size.x, randomBetween(m_V2BulletScreenCommentSpeed))
      .onComplete([self, board_] {
        engine::SceneObject* done = self.get();
        if (!done) return;
        if (BulletScreen* b = board_.get())
          std::erase_if(b->m_QueueGOComments, [done](const engine::Ref<engine::SceneObject>& r) { return r.get() == done; });
        done->scene().destroy(*done);
      });
  m_QueueGOComments.emplace_back(&comment);
}
