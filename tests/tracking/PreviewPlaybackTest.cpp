// The preview rig playing a recorded tracking file onto its markers, one record per rendered frame,
// started by the Q key, and live mirroring afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "engine/Keyboard.h"
#include "engine/Paths.h"
#include "tests/tracking/TrackingSceneFixture.h"
#include "tracking/MotionTrackingDic.h"

using namespace testing_support;

namespace {

class PreviewPlaybackTest : public TrackingSceneFixture {
 protected:
  void SetUp() override {
    TrackingSceneFixture::SetUp();
    engine::Keyboard::reset();
    // The application's rig: its markers, its body camera and its avatar's pelvis target.
    head = rig->headTrans.get();
    leftController = rig->control_left.get();
    rightController = rig->control_right.get();
    for (const MotionTrackingDic& entry : rig->motionSN)
      if (entry.SN == "T0002") tracker = entry.motionObj.get();
    camera = rig->BodyCamera.get();
    pelvisTarget = scene().find("PreviewTracker/BodyIK/Pelvis");
    ASSERT_TRUE(head && leftController && rightController && tracker && camera && pelvisTarget);
    frames(1);
  }

  void writePlayback(const std::string& text) {
    std::filesystem::create_directories(engine::Paths::assetsFolder());
    std::ofstream(engine::Paths::assetsFolder() / (rig->tempFilePath + ".txt"), std::ios::binary) << text;
  }

  // A frame whose head is at (k, 1.5, 0) and whose pelvis is at (k, 0.9, 2).
  static std::string frame(int k, const std::string& extra = "") {
    return fmt::format(
        R"J({{"frameSeq":{0},"Head":{{"pos":"{0},1.5,0","rot":"0,0.7071068,0,0.7071068"}},"Controller":{{"left":{{"pos":"-0.2,1,{0}","rot":"0,0,0,1"}},"right":{{"pos":"0.2,1,{0}","rot":"0,0,0,1"}}}},"Body":{{"joints":[{{"bone":"pelvis","pos":"{0},0.9,2","rot":"0,0,0,1"}},{{"bone":"l-hip","pos":"1,2,3","rot":"0,0,0,1"}}]}},"Motion":{{"joints":[{{"sn":"T0002","pos":"{0},0,0","rot":"0,0,0,1"}}]}}{1}}})J",
        k, extra);
  }

  void pressQ() {
    engine::Keyboard::press(engine::KeyCode::Q);
    frames(1);  // the key is down in this frame: the file is loaded after posing
  }

  engine::Vector3 headAt() const { return head->transform().position(); }

  engine::SceneObject* head = nullptr;
  engine::SceneObject* leftController = nullptr;
  engine::SceneObject* rightController = nullptr;
  engine::SceneObject* tracker = nullptr;
  engine::SceneObject* camera = nullptr;
  engine::SceneObject* pelvisTarget = nullptr;
};

TEST_F(PreviewPlaybackTest, EachRecordIsPlayedInItsOwnFrameTheHeaderFirstThenLiveMirroringResumes) {
  writePlayback("{\"timeStampNs\":1,\"SN\":\"X\",\"Version\":\"1.0.0\"}\n" + frame(1) + "\n" + frame(2) + "\n" + frame(3) + "\n");
  head->transform().setRotation(engine::Quaternion::fromEuler(0, 30, 0));
  const engine::Quaternion before = head->transform().rotation();
  pressQ();
  EXPECT_EQ(rig->trackingDataList.size(), 4u);
  EXPECT_EQ(countLogged("JSON数据已加载，开始解析...", engine::LogType::Info), 1);

  // The header: an all-zero head pose moves the head to the origin and leaves its rotation alone.
  frames(1);
  EXPECT_EQ(headAt(), engine::Vector3::zero());
  EXPECT_EQ(head->transform().rotation(), before);
  for (int k = 1; k <= 3; ++k) {
    frames(1);
    EXPECT_EQ(headAt(), (engine::Vector3{static_cast<float>(k), 1.5f, 0}));
    EXPECT_EQ(head->transform().rotation(), (engine::Quaternion{0, 0.7071068f, 0, 0.7071068f}));
    EXPECT_EQ(rig->bodyObj[1]->transform().position(), (engine::Vector3{1, 2, 3}));
    // The avatar and the camera follow the recorded pelvis, the tracker its serial's marker.
    EXPECT_EQ(pelvisTarget->transform().position(), (engine::Vector3{0, 0.9f, 0}));
    EXPECT_EQ(camera->transform().position(), (engine::Vector3{static_cast<float>(k), 1.2f, 2}));
    EXPECT_EQ(tracker->transform().position(), (engine::Vector3{static_cast<float>(k), 0, 0}));
    EXPECT_EQ(leftController->transform().position(), (engine::Vector3{-0.2f, 1, static_cast<float>(k)}));
    const engine::Quaternion turned = engine::Quaternion::fromAngleAxis(-90.0f, engine::Vector3::right());
    EXPECT_EQ(rightController->transform().rotation(), turned);
  }
  EXPECT_TRUE(rig->trackingDataList.empty());

  // Live again: the head follows the sample.
  Robot::TrackingData::FrameCache.HeadValid = true;
  Robot::TrackingData::FrameCache.HeadPosition = {7, 7, 7};
  Robot::TrackingData::FrameCache.HeadRotation = engine::Quaternion::identity();
  frames(1);
  EXPECT_EQ(headAt(), (engine::Vector3{7, 7, 7}));
}

TEST_F(PreviewPlaybackTest, ALongFilePlaysOneLinePerFrameAndAPressDuringPlaybackStartsOver) {
  std::string text = "{\"SN\":\"X\"}\n";
  for (int k = 1; k < 300; ++k) text += frame(k) + "\n";
  writePlayback(text);
  pressQ();
  EXPECT_EQ(rig->trackingDataList.size(), 300u);
  frames(100);
  EXPECT_EQ(headAt().x, 99.0f);
  EXPECT_EQ(rig->trackingDataList.size(), 200u);
  pressQ();  // record 100 is played in this frame, then the file is loaded again
  EXPECT_EQ(rig->trackingDataList.size(), 300u);
  frames(300);
  EXPECT_EQ(headAt().x, 299.0f);
  EXPECT_TRUE(rig->trackingDataList.empty());
}

TEST_F(PreviewPlaybackTest, QWithoutAFileChangesNothingAndARecordThatDoesNotConvertIsLostAlone) {
  head->transform().setPosition({5, 5, 5});
  clearLog();
  pressQ();
  frames(2);
  EXPECT_TRUE(rig->trackingDataList.empty());
  EXPECT_TRUE(logged().empty());
  EXPECT_EQ(headAt(), (engine::Vector3{5, 5, 5}));

  writePlayback(frame(1) + "\n" + R"({"Head":{"pos":"2,oops,0","rot":"0,0,0,1"}})" + "\n" + frame(3) + "\n");
  pressQ();
  frames(1);
  EXPECT_EQ(headAt().x, 1.0f);
  frames(1);
  EXPECT_EQ(headAt().x, 1.0f) << "the frame of the broken record poses nothing";
  const auto errors = loggedTexts(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("line 2"), std::string::npos) << errors[0];
  frames(1);
  EXPECT_EQ(headAt().x, 3.0f);
}

}  // namespace
