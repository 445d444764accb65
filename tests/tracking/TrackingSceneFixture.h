#pragma once
// A fresh engine with the components every tracking record reads (tracker settings, robot console
// with its panel, preview rig with its markers and avatar), built by the application's own first
// tracking step; a camera adapter that is only its capture size; and a simulated headset on a clock
// the test sets. The sender, the tick and the tracking blocks are left to the tests. The sampler's
// process-wide state starts as in a new process.
#include <cstdint>
#include <string>

#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/PreviewTracker.h"
#include "tracking/Robot_Console.h"
#include "tracking/TrackerSetting.h"
#include "tracking/TrackingData.h"
#include "tracking/Utils.h"

namespace testing_support {

class TrackingSceneFixture : public EngineFixture {
 protected:
  static inline std::int64_t pinnedTicks = 0;
  static std::int64_t pinnedTicksSource() { return pinnedTicks; }

  void SetUp() override {
    EngineFixture::SetUp();
    Robot::TrackingData::ResetSharedState();
    sim.setClock([this] { return clockSeconds; });
    previous_ = HeadsetBackend::install(&sim);
    // The adapter's capture size is all the sampler reads of it: kept out of the scene, it opens no
    // camera.
    EnterpriseAPI_RGB::Ins = &camera;
    scene().create("Canvas");
    SceneParts::buildTrackingState(scene(), AppOptions{});
    trackerSetting = scene().findComponent<TrackerSetting>(true);
    console = scene().findComponent<Robot_Console>(true);
    rig = scene().findComponent<PreviewTracker>(true);
  }

  void TearDown() override {
    if (EnterpriseAPI_RGB::Ins == &camera) EnterpriseAPI_RGB::Ins = nullptr;
    Robot::Utils::SetUtcTicksSource(nullptr);
    EngineFixture::TearDown();
    HeadsetBackend::install(previous_);
    Robot::TrackingData::ResetSharedState();
  }

  // Timestamps of the records read this clock (100 ns units since the epoch).
  void pinTimestampTicks(std::int64_t ticks) {
    pinnedTicks = ticks;
    Robot::Utils::SetUtcTicksSource(&pinnedTicksSource);
  }

  std::string record(Robot::TrackingData& sampler, std::int32_t frameSeq = 0) {
    std::string text;
    sampler.WriteJsonDirect(text, frameSeq);
    return text;
  }
  std::string sampleAndRecord(Robot::TrackingData& sampler, std::int32_t frameSeq = 0) {
    sampler.CollectData();
    return record(sampler, frameSeq);
  }

  SimulatedHeadset sim;
  double clockSeconds = 0.0;
  EnterpriseAPI_RGB camera;
  TrackerSetting* trackerSetting = nullptr;
  Robot_Console* console = nullptr;
  PreviewTracker* rig = nullptr;

 private:
  HeadsetBackend* previous_ = nullptr;
};

// Whether `record` has the member `"key":`.
inline bool hasMember(const std::string& record, const std::string& key) {
  return record.find("\"" + key + "\":") != std::string::npos;
}

}  // namespace testing_support
