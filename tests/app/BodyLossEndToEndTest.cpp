// Lost body tracking on the application's own scene: the operator drops the simulated headset's
// body data for 4 s through the console, and the records show the loss, one restart and the
// recovery.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/app/AppSceneFixture.h"
#include "tracking/RecordRGBMP4.h"

using namespace testing_support;

namespace {

class BodyLossEndToEndThreaded : public AppSceneFixture {};

TEST_F(BodyLossEndToEndThreaded, FourSecondsWithoutBodyDataAreMarkedLostRestartedOnceAndRecovered) {
  start();
  auto* sim = dynamic_cast<SimulatedHeadset*>(&HeadsetBackend::current());
  ASSERT_NE(sim, nullptr);
  console("press Canvas/Console/BodyTracker");
  // More than ten seconds after start, so that the lost counter may restart body tracking.
  frames(60 * 11);
  ASSERT_NE(RecordRGBMP4::Ins, nullptr);
  const std::int64_t stopsBefore = sim->callTotal("StopBodyTracking");
  // 240 ticks; the extra 5 ms keep the summed frame times from rounding one tick off the span.
  console("sim body lost 4.005");

  // One record per frame: each frame of 1/60 s is one tick.
  std::vector<std::pair<std::string, int>> stretches;
  std::int32_t previousSeq = RecordRGBMP4::Ins->frameSeq();
  for (int i = 0; i < 60 * 6; ++i) {
    frames(1);
    ASSERT_EQ(RecordRGBMP4::Ins->frameSeq(), previousSeq + 1);
    previousSeq = RecordRGBMP4::Ins->frameSeq();
    const auto record = nlohmann::json::parse(RecordRGBMP4::Ins->lastRecord());
    const std::string kind = record["TrackerState"].get<std::string>() + (record.contains("Body") ? " body" : " none");
    if (!stretches.empty() && stretches.back().first == kind) ++stretches.back().second;
    else stretches.emplace_back(kind, 1);
  }
  // The 60th tick without data marks the loss (a record names the state the tick began with); the
  // 180th restarts, the restart's second half (0.5 s later) finds body tracking valid, and the
  // data return at 4 s.
  std::string all;
  for (const auto& [kind, n] : stretches) all += kind + " x" + std::to_string(n) + "; ";
  using Stretches = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(stretches, (Stretches{{"accurate none", 60}, {"trackingLost none", 150}, {"accurate none", 30},
                                  {"accurate body", 120}}))
      << all;
  EXPECT_EQ(sim->callTotal("StopBodyTracking") - stopsBefore, 1) << "one restart";
  EXPECT_EQ(sim->callTotal("StartMotionTrackerCalibApp"), 0);
  EXPECT_EQ(countLogged("[TrackingData] Body tracking lost for 180 frames, attempting auto-recovery...", engine::LogType::Error), 1);
  EXPECT_EQ(countLogged("[TrackingData] Body tracking recovered successfully", engine::LogType::Info), 1);
}

}  // namespace
