// Playing a packaged tracking file on the application's preview rig through the operator console.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "app/ConsoleCommands.h"
#include "tests/app/AppSceneFixture.h"
#include "tracking/PreviewTracker.h"

using namespace testing_support;

namespace {

// Writes small tracking files into the assets folder, presses Q through the console and steps the
// scene to see which record moves the rig. The press takes effect in the next frame, which loads
// the file; from the frame after that, one queued record plays per frame, the header included. The
// file must therefore be complete before the key goes down, and each expected position depends on
// an exact count of frames.
class TrackingReplayEndToEndThreaded : public AppSceneFixture {};

TEST_F(TrackingReplayEndToEndThreaded, KeyQPlaysTheAssetsFileOnTheRigFrameByFrameThenLiveMirroringResumes) {
  std::filesystem::create_directories(dir / "assets");
  std::ofstream file(dir / "assets" / "trackingData_2026-01-16-13-08-27.txt", std::ios::binary);
  file << R"({"timeStampNs":1768540107000000000,"SN":"PA7X10MGH2050","Version":"1.0.0"})" << "\n";
  // The doubled braces are fmt's escape for single ones. For k = 2 the head is at "2.5,1.5,-1" and
  // the pelvis at "0.2,0.9,0", so a position tells which record was played.
  for (int k = 1; k <= 3; ++k)
    file << fmt::format(R"J({{"frameSeq":{0},"Head":{{"pos":"{0}.5,1.5,-1","rot":"0,0,0,1"}},"Body":{{"joints":[{{"bone":"pelvis","pos":"0.{0},0.9,0","rot":"0,0,0,1"}}]}}}})J", k)
         << "\n";
  file.close();
  start();
  console("call RecordRGBMP4.SetTrackingType Motion");  // the head is sampled: live mirroring moves it
  frames(2);
  PreviewTracker* rig = PreviewTracker::Ins;
  ASSERT_NE(rig, nullptr);
  engine::SceneObject* head = rig->headTrans.get();
  engine::SceneObject* pelvis = rig->bodyObj.at(0).get();

  EXPECT_NE(ConsoleCommands::helpText().find("key NAME"), std::string::npos);
  EXPECT_EQ(console("key Q"), "key Q down in the next frame\n");
  frames(1);
  EXPECT_EQ(countLogged("JSON数据已加载，开始解析...", engine::LogType::Info), 1);
  frames(1);
  EXPECT_EQ(head->transform().position(), engine::Vector3::zero()) << "the header line plays first";
  for (int k = 1; k <= 3; ++k) {
    frames(1);
    EXPECT_EQ(head->transform().position(), (engine::Vector3{k + 0.5f, 1.5f, -1}));
    EXPECT_EQ(pelvis->transform().position(), (engine::Vector3{0.1f * static_cast<float>(k), 0.9f, 0}));
  }
  frames(1);
  EXPECT_EQ(head->transform().position(), Robot::TrackingData::FrameCache.HeadPosition);
  // 3.5 is the x of the last record (k = 3): a head still there would mean the rig had kept the
  // playback's pose.
  EXPECT_NE(head->transform().position().x, 3.5f);

  std::ostringstream out, err;
  EXPECT_FALSE(console_->execute("key QQ", out, err));
  EXPECT_NE(err.str().find("usage: key NAME"), std::string::npos);
}

// A file of a header and 59 frames whose eleventh line was cut short: the other 59 lines play, and
// the cut one is named in the log.
TEST_F(TrackingReplayEndToEndThreaded, AFrameCutShortInTheMiddleIsNamedAndTheFramesAfterItStillPlay) {
  std::filesystem::create_directories(dir / "assets");
  std::ofstream file(dir / "assets" / "trackingData_2026-01-16-13-08-27.txt", std::ios::binary);
  file << R"({"timeStampNs":1768540107000000000,"SN":"PA7X10MGH2050","Version":"1.0.0"})" << "\n";
  for (int k = 1; k < 60; ++k) {
    const std::string line = fmt::format(
        R"J({{"frameSeq":{0},"Head":{{"pos":"{0}.5,1.5,-1","rot":"0,0,0,1"}},"Body":{{"joints":[{{"bone":"pelvis","pos":"0.{0},0.9,0","rot":"0,0,0,1"}}]}}}})J", k);
    // The cut keeps the 7 characters of `"pos":"` and 2 of the value, so the line ends inside the
    // string, at "10". Its line break is still written, which keeps the next record on a line of
    // its own.
    file << (k == 10 ? line.substr(0, line.find("\"pos\":\"") + 9) : line) << "\n";
  }
  file.close();
  start();
  frames(2);
  console("key Q");
  frames(1);
  EXPECT_NE(console("show preview").find("playback: 59 records queued"), std::string::npos);
  EXPECT_EQ(countLogged("(line 11, broken off)", engine::LogType::Warning), 1);
  // The header and k = 1 to 9 take ten frames; the eleventh plays k = 11, as the cut line takes up
  // no turn.
  frames(11);
  EXPECT_EQ(PreviewTracker::Ins->headTrans->transform().position(), (engine::Vector3{11.5f, 1.5f, -1}))
      << "the frame after the cut one plays in its turn";
}

}  // namespace
