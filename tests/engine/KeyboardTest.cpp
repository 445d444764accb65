#include <gtest/gtest.h>

#include <vector>

#include "engine/Keyboard.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Records, per frame, whether Q was down when its per-frame call ran.
class KeyWatcher : public Component {
  ENGINE_COMPONENT(KeyWatcher)
 public:
  std::vector<bool> seen;
  bool pressDuringFrame = false;

 protected:
  void onFrame() override {
    seen.push_back(Keyboard::getKeyDown(KeyCode::Q));
    if (pressDuringFrame) {
      pressDuringFrame = false;
      Keyboard::press(KeyCode::Q);
    }
  }
};

class KeyboardTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Keyboard::reset();
  }
};

TEST_F(KeyboardTest, APressIsDownForExactlyTheNextFrame) {
  auto& watcher = scene().create("w").addComponent<KeyWatcher>();
  frames(2);
  Keyboard::press(KeyCode::Q);
  frames(3);
  // Pressed during a frame (as the console does): down in the following frame only.
  watcher.pressDuringFrame = true;
  frames(3);
  EXPECT_EQ(watcher.seen, (std::vector<bool>{false, false, true, false, false, false, true, false}));
  // Asking twice in one frame gives the same answer; other keys stay up.
  Keyboard::press(KeyCode::W);
  frames(1);
  EXPECT_TRUE(Keyboard::getKeyDown(KeyCode::W));
  EXPECT_TRUE(Keyboard::getKeyDown(KeyCode::W));
  EXPECT_FALSE(Keyboard::getKeyDown(KeyCode::Q));
}

TEST_F(KeyboardTest, APressIsForgottenOnceItsFrameHasPassed) {
  Keyboard::press(KeyCode::Q);  // down in frame 1 of this engine
  frames(3);
  EXPECT_FALSE(Keyboard::getKeyDown(KeyCode::Q));
  restart();
  frames(1);
  EXPECT_FALSE(Keyboard::getKeyDown(KeyCode::Q));
}

TEST(KeyboardNames, NamesOfKeys) {
  EXPECT_EQ(Keyboard::keyNamed("Q"), KeyCode::Q);
  EXPECT_EQ(Keyboard::keyNamed("q"), KeyCode::Q);
  EXPECT_EQ(Keyboard::keyNamed("a"), KeyCode::A);
  EXPECT_EQ(Keyboard::keyNamed("z"), KeyCode::Z);
  EXPECT_EQ(Keyboard::keyNamed("0"), KeyCode::Alpha0);
  EXPECT_EQ(Keyboard::keyNamed("9"), KeyCode::Alpha9);
  EXPECT_EQ(Keyboard::keyNamed("Space"), KeyCode::Space);
  EXPECT_EQ(Keyboard::keyNamed("Escape"), KeyCode::Escape);
  EXPECT_FALSE(Keyboard::keyNamed(""));
  EXPECT_FALSE(Keyboard::keyNamed("QQ"));
  EXPECT_FALSE(Keyboard::keyNamed("%"));
}

}  // namespace
