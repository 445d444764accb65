#pragma once
// A scrolling comment board: pushed comments cross the board from right to left, one at a time
// after a random pause, each on a random line, each taking a random travel time. A comment leaves
// the board (and is destroyed) when its travel ends, so the board holds only comments in flight.
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Scene.h"

namespace engine {
class PanelRect;
}

class BulletScreen : public engine::Component {
  ENGINE_COMPONENT(BulletScreen)
 public:
  BulletScreen() = default;
  BulletScreen(const BulletScreen&) = delete;

  static BulletScreen* Single() { return single_; }

  engine::Ref<engine::SceneObject> commentTemplate;        // scene: a text and a rectangle
  engine::Ref<engine::PanelRect> m_BulletScreenRange;     // scene: the board area
  engine::Vector2 m_V2BulletScreenCommentInterval{0, 2};   // seconds between comments (low, high)
  engine::Vector2 m_V2BulletScreenCommentSpeed{8, 14};     // seconds to cross (low, high)

  void PushComments(std::string comment);

  const std::vector<int>& linePositions() const { return m_ListIBulletScreenVerticalPosition; }
  const std::deque<engine::Ref<engine::SceneObject>>& comments() const { return m_QueueGOComments; }
  std::size_t waitingCount() const { return m_ListStrBulletScreenComments.size(); }
  void seed(unsigned value) { random_.seed(value); }

  static const std::vector<std::string>& sampleComments();

  // The line positions of a board of this height for a template of this height.
  static std::vector<int> linesFor(float boardHeight, float templateHeight);

 protected:
  void onCreated() override;
  void onStart() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  void pushSamples();
  float randomBetween(const engine::Vector2& range);
  void createComment(const std::string& text, int y);

  static BulletScreen* single_;
  std::deque<engine::Ref<engine::SceneObject>> m_QueueGOComments;
  engine::Vector3 textpositon{0, 0, 0};
  engine::Quaternion textrotation = engine::Quaternion::identity();
  std::vector<std::string> m_ListStrBulletScreenComments;
  engine::Vector2 parentSize{0, 0};
  engine::Vector2 textSize{0, 0};
  std::vector<int> m_ListIBulletScreenVerticalPosition;
  float timeCount_ = 0;
  std::mt19937 random_{std::random_device{}()};
};
