#pragma once
// What the tracking benchmarks share: an engine with the components a record reads, a camera
// adapter that is only its capture size, a simulated headset on a fixed clock, and the three
// records measured (base members only; Motion with 10 trackers, head and controllers; Body with 24
// joints, both hands at 26 joints, head and controllers).
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/PreviewTracker.h"
#include "tracking/Robot_Console.h"
#include "tracking/TrackerSetting.h"
#include "tracking/TrackingData.h"
#include "tracking/UDPJsonSender.h"

namespace bench_support {

enum class RecordKind { Base, Motion10, BodyHands };

class TrackingBenchScene {
 public:
  TrackingBenchScene() {
    engine::Log::setConsoleEnabled(false);
    engine_ = std::make_unique<engine::Engine>();
    sim.setClock([this] { return clock; });
    HeadsetBackend::install(&sim);
    EnterpriseAPI_RGB::Ins = &camera_;
    auto& scene = engine_->scene();
    scene.create("TrackerSetting").addComponent<TrackerSetting>();
    console = &scene.create("Robot_Console").addComponent<Robot_Console>();
    scene.create("PreviewTracker").addComponent<PreviewTracker>();
    sender = &scene.create("UDPJsonSender").addComponent<UDPJsonSender>();
  }
  ~TrackingBenchScene() {
    EnterpriseAPI_RGB::Ins = nullptr;
    engine_.reset();
    HeadsetBackend::install(nullptr);
    Robot::TrackingData::ResetSharedState();
  }

  // Switches the sampler to the state that gives `kind` and samples once.
  void prepare(RecordKind kind) {
    using Robot::TrackingData;
    TrackingData::ResetSharedState();
    sampler = std::make_unique<TrackingData>();
    sim = SimulatedHeadset{};
    sim.setClock([this] { return clock; });
    console->RobotType = "Adam_U";
    if (kind == RecordKind::Motion10) {
      sim.setTrackerCount(10);
      TrackingData::SetTrackingType(TrackingData::TrackingType::Motion);
      for (const auto& d : sim.trackers) TrackingData::motionInfos.push_back({d.id, d.sn, 1});
      console->SelectMappingValue("T0001", "LeftFoot");
      console->SelectMappingValue("T0002", "RightFoot");
      console->SelectMappingValue("T0003", "Pelvis");
    } else if (kind == RecordKind::BodyHands) {
      TrackingData::SetTrackingType(TrackingData::TrackingType::Body);
      TrackingData::SetHandTrackingOn(true);
      sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
    }
    clock = 12.345;
    sampler->CollectData();
  }

  SimulatedHeadset sim;
  double clock = 0.0;
  std::unique_ptr<Robot::TrackingData> sampler;
  Robot_Console* console = nullptr;
  UDPJsonSender* sender = nullptr;

 private:
  std::unique_ptr<engine::Engine> engine_;
  EnterpriseAPI_RGB camera_;
};

inline const char* kindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Base: return "base";
    case RecordKind::Motion10: return "motion10";
    case RecordKind::BodyHands: return "body24_hands26";
  }
  return "";
}

}  // namespace bench_support
