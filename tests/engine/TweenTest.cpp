#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/panels/CanvasGroup.h"
#include "engine/panels/Image.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenRunner.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

using TweenTest = testing_support::EngineFixture;

// A tween starts counting in the first frame after the one it was made in (here: made between
// frames, it counts from the next one); with frames of 0.1 s a 1 s tween ends after ten.
TEST_F(TweenTest, LinearMoveReachesItsTargetOnTheFrameClockAndCompletesOnce) {
  auto& o = scene().create("box");
  o.transform().setPosition({1, 0, 0});
  int completed = 0;
  Tween t = Tweens::move(o.transform(), {3, 0, 0}, 1.0);
  t.setEase(Ease::Linear).onComplete([&] { ++completed; });
  frames(5, 0.1);
  EXPECT_NEAR(o.transform().position().x, 2.0f, 1e-5);
  EXPECT_TRUE(t.isActive());
  frames(5, 0.1);
  EXPECT_FLOAT_EQ(o.transform().position().x, 3.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.isActive());
  frames(3, 0.1);
  EXPECT_EQ(completed, 1);
}

// A component that starts a tween before its first frame.
class MovesAtStart : public Component {
  ENGINE_COMPONENT(MovesAtStart)
 public:
 protected:
  void onStart() override { Tweens::move(transform(), {3, 0, 0}, 1.0).setEase(Ease::Linear); }
};

// Made in the first-frame step of frame N, the tween moves from frame N + 1 on, as one made in a
// per-frame call or between frames: the frame that made it has no part of its time.
TEST_F(TweenTest, ATweenStartedBeforeAComponentsFirstFrameMovesFromTheNextFrame) {
  Tweens::init();
  frames(1, 0.1);  // the runner is running
  auto& o = scene().create("box");
  o.transform().setPosition({1, 0, 0});
  o.addComponent<MovesAtStart>();
  frames(1, 0.1);  // the start: the tween is made
  EXPECT_FLOAT_EQ(o.transform().position().x, 1.0f);
  frames(5, 0.1);
  EXPECT_NEAR(o.transform().position().x, 2.0f, 1e-5);
  frames(4, 0.1);
  EXPECT_NEAR(o.transform().position().x, 2.8f, 1e-5);
  EXPECT_EQ(Tweens::active().size(), 1u);
  frames(1, 0.1);
  EXPECT_FLOAT_EQ(o.transform().position().x, 3.0f);
  EXPECT_TRUE(Tweens::active().empty());
}

TEST_F(TweenTest, EveryKindCarriesItsValueWithTheDefaultEase) {
  auto& o = scene().create("o");
  auto& image = o.addComponent<Image>();
  auto& group = o.addComponent<CanvasGroup>();
  auto& child = scene().create("child", &o);
  o.transform().setPosition({0, 10, 0});
  Tweens::localMove(child.transform(), {2, 0, 0}, 1.0);
  Tweens::localMoveX(o.transform(), 4.0f, 1.0);
  Tweens::scale(child.transform(), {3, 3, 3}, 1.0);
  Tweens::fade(image, 0.0f, 1.0);
  Tweens::fade(group, 0.5f, 1.0);
  frames(5, 0.1);  // half way: out-quad gives 0.75 of the way
  EXPECT_NEAR(child.transform().localPosition().x, 1.5f, 1e-4);
  EXPECT_NEAR(o.transform().localPosition().x, 3.0f, 1e-4);
  EXPECT_NEAR(o.transform().localPosition().y, 10.0f, 1e-4);
  EXPECT_NEAR(child.transform().localScale().x, 2.5f, 1e-4);
  EXPECT_NEAR(image.color().a, 0.25f, 1e-4);
  EXPECT_NEAR(group.alpha(), 0.625f, 1e-4);
  frames(5, 0.1);
  EXPECT_FLOAT_EQ(image.color().a, 0.0f);
  EXPECT_FLOAT_EQ(group.alpha(), 0.5f);
  EXPECT_TRUE(Tweens::active().empty());
}

TEST_F(TweenTest, ScaledTimeStopsWithGameTimeAndUnscaledTimeGoesOn) {
  auto& a = scene().create("a");
  auto& b = scene().create("b");
  Tweens::localMoveX(a.transform(), 1.0f, 1.0).setEase(Ease::Linear);
  Tweens::localMoveX(b.transform(), 1.0f, 1.0).setEase(Ease::Linear).setUnscaledTime(true);
  Time::setTimeScale(0);
  frames(5, 0.1);
  EXPECT_FLOAT_EQ(a.transform().localPosition().x, 0.0f);
  EXPECT_NEAR(b.transform().localPosition().x, 0.5f, 1e-5);
  Time::setTimeScale(1);
}

TEST_F(TweenTest, ATweenDiesWithItsTargetWithoutCompleting) {
  auto& o = scene().create("o");
  bool completed = false;
  Tween t = Tweens::localMoveX(o.transform(), 1.0f, 1.0).onComplete([&] { completed = true; });
  frames(3, 0.1);
  scene().destroy(o);
  frames(20, 0.1);
  EXPECT_FALSE(t.isActive());
  EXPECT_FALSE(completed);
  EXPECT_TRUE(Tweens::active().empty());
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
  auto& a = scene().create("a");
  auto& b = scene().create("b");
  int doneA = 0, doneB = 0;
  Tweens::localMoveX(a.transform(), 5.0f, 1.0).onComplete([&] { ++doneA; });
  Tweens::localMoveX(b.transform(), 5.0f, 1.0).onComplete([&] { ++doneB; });
  frames(2, 0.1);
  EXPECT_EQ(Tweens::kill(a, false), 1);
  EXPECT_EQ(Tweens::kill(b, true), 1);
  EXPECT_EQ(doneA, 0);
  EXPECT_EQ(doneB, 1);
  EXPECT_LT(a.transform().localPosition().x, 5.0f);
  EXPECT_FLOAT_EQ(b.transform().localPosition().x, 5.0f);
  frames(20, 0.1);
  EXPECT_EQ(doneA, 0);
  EXPECT_EQ(doneB, 1);
}

// Parts that start together and parts after them; a kill of the sequence and of other tweens from
// inside a completion callback is safe and ends them without a second completion.
TEST_F(TweenTest, SequencePartsRunTogetherOrInTurnAndMayKillFromTheirCallbacks) {
  auto& o = scene().create("o");
  std::vector<std::string> events;
  Sequence s;
  s.append(Tweens::localMoveX(o.transform(), 1.0f, 0.5).setEase(Ease::Linear).onComplete([&] { events.push_back("move"); }));
  s.join(Tweens::timer(0.3).onComplete([&] { events.push_back("timer"); }));
  Tween other = Tweens::timer(5.0).onComplete([&] { events.push_back("other"); });
  Tween seq = s.tween();
  s.append(Tweens::timer(1.0).onComplete([&] {
    events.push_back("last");
    seq.kill(true);  // already ending: nothing runs twice
    other.kill();
  }));
  seq.onComplete([&] { events.push_back("sequence"); });
  EXPECT_DOUBLE_EQ(seq.duration(), 1.5);
  frames(1, 0.1);
  frames(3, 0.1);
  EXPECT_EQ(events, (std::vector<std::string>{"timer"}));
  frames(2, 0.1);
  EXPECT_EQ(events, (std::vector<std::string>{"timer", "move"}));
  frames(10, 0.1);
  EXPECT_EQ(events, (std::vector<std::string>{"timer", "move", "last", "sequence"}));
  EXPECT_FALSE(other.isActive());
  frames(60, 0.1);
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(TweenTest, KillingASequenceFromAPartCallbackStopsTheRest) {
  auto& o = scene().create("o");
  int later = 0;
  Sequence s;
  Tween seq = s.tween();
  s.append(Tweens::timer(0.2).onComplete([seq]() mutable { seq.kill(); }));
  s.append(Tweens::localMoveX(o.transform(), 9.0f, 0.5).onComplete([&] { ++later; }));
  frames(20, 0.1);
  EXPECT_EQ(later, 0);
  EXPECT_FLOAT_EQ(o.transform().localPosition().x, 0.0f);
  EXPECT_FALSE(seq.isActive());
}

// A callback holding its own tween's handle does not keep the tween alive once it is over.
TEST_F(TweenTest, FinishedTweensLetGoOfTheirCallbacks) {
  std::weak_ptr<Tween::State> ended, killed;
  {
    Tween t = Tweens::timer(0.2);
    t.onComplete([t] { (void)t.isActive(); });
    ended = t.state();
    Sequence s;
    Tween seq = s.tween();
    s.append(Tweens::timer(5.0).onComplete([seq] { (void)seq.isActive(); }));
    killed = seq.state();
    frames(1, 0.1);
    seq.kill();
  }
  frames(5, 0.1);
  EXPECT_TRUE(ended.expired());
  EXPECT_TRUE(killed.expired());
}

TEST_F(TweenTest, TheRunnerIsOneObjectKeptAcrossReloadsAndClearedWithTheEngine) {
  Tweens::timer(1.0);
  Tweens::timer(1.0);
  ASSERT_NE(TweenRunner::instance(), nullptr);
  EXPECT_EQ(scene().findComponents<TweenRunner>().size(), 1u);
  scene().reload([](Scene&) {});
  frames(1);
  EXPECT_EQ(scene().findComponents<TweenRunner>().size(), 1u);
  EXPECT_EQ(Tweens::active().size(), 2u);
  restart();
  EXPECT_EQ(TweenRunner::instance(), nullptr);
  EXPECT_TRUE(Tweens::active().empty());
}

TEST(EaseTest, CurvesMeetTheirEnds) {
  for (Ease e : {Ease::Linear, Ease::OutQuad, Ease::InOutQuad}) {
    EXPECT_FLOAT_EQ(evaluateEase(e, 0), 0);
    EXPECT_FLOAT_EQ(evaluateEase(e, 1), 1);
    EXPECT_FLOAT_EQ(evaluateEase(e, 2), 1);
  }
  EXPECT_FLOAT_EQ(evaluateEase(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(evaluateEase(Ease::InOutQuad, 0.25f), 0.125f);
}

}  // namespace
