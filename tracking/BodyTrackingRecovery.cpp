// Body-tracking loss detection and recovery: the loss and recovery steps the sampler runs inside
// each Body-mode tick, the restart with its delayed second half, and the slower health check that
// the tick component runs once per rendered frame. Times are the scaled game time at the start of
// the current frame, in seconds.
//
// At 60 ticks a second, data missing for 1 s mark the state lost, for 3 s try a restart (again at
// most every 10 s), and for 5 s either restart (trackers connected) or open the vendor's tracker
// calibration application (none connected, at most every 20 s).
//
// Only Body mode restarts body tracking: a restart's second half that finds another mode, and a
// health check in another mode, leave body tracking alone, so that a state left lost by Body mode
// does not start body tracking or open the calibration application while the user works in Motion
// mode.
#include <exception>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "platform/HXR_EnterpriseTracking.h"
#include "platform/HXR_MotionTracking.h"
#include "tracking/CoroutineUtils.h"
#include "tracking/RecordRGBMP4.h"
#include "tracking/TrackerSetting.h"
#include "tracking/TrackingData.h"

namespace {

float now() { return engine::Engine::exists() ? static_cast<float>(engine::Time::gameTime()) : 0.0f; }

void setState(TrackerState state) {
  if (TrackerSetting::Ins) TrackerSetting::Ins->TrackerState = state;
}

bool inBodyMode() { return Robot::TrackingData::TrackingTypeValue == Robot::TrackingData::TrackingType::Body; }

}  // namespace

namespace Robot {

// ---- inside the tick

void TrackingData::HandleBodyTrackingLost() {
  const bool first = _bodyTrackingLostFrameCount == 0;
  if (_bodyTrackingLostFrameCount < std::numeric_limits<std::int32_t>::max()) ++_bodyTrackingLostFrameCount;
  if (first) engine::Log::warning("[TrackingData] Body tracking lost detected");
  if (_bodyTrackingLostFrameCount >= _bodyTrackingLostThreshold / 3) setState(::TrackerState::trackingLost);

  const float t = now();
  if (_bodyTrackingLostFrameCount >= _bodyTrackingLostThreshold && !_isBodyTrackingRecovering &&
      t - _lastBodyTrackingCheckTime >= _bodyTrackingRecoveryCooldown) {
    _lastBodyTrackingCheckTime = t;
    engine::Log::error(fmt::format("[TrackingData] Body tracking lost for {0} frames, attempting auto-recovery...",
                                   _bodyTrackingLostFrameCount));
    RestartBodyTracking();
  }

  if (_bodyDataEmptyFrameCount >= _bodyDataEmptyThreshold && !_isBodyTrackingRecovering &&
      t - _lastCalibAppLaunchTime >= _calibAppLaunchCooldown) {
    bool anyConnected = false;
    for (const hxr::TrackerDevice& device : HXR_Enterprise::GetTrackerDevices())
      if (device.connectState == 1) anyConnected = true;
    if (anyConnected) {
      RestartBodyTracking();
      return;
    }
    setState(::TrackerState::trackingLost);
    _lastCalibAppLaunchTime = t;
    OpenCalibrationApp();
  }
}

void TrackingData::BodyTrackingRecovered() {
  _bodyTrackingLostFrameCount = 0;
  _bodyDataEmptyFrameCount = 0;
  _isBodyTrackingRecovering = false;
  _lastBodyTrackingCheckTime = now();
  setState(::TrackerState::accurate);
  engine::Log::info("[TrackingData] Body tracking recovered successfully");
}

// ---- the restart

void TrackingData::RestartBodyTracking() {
  if (_isBodyTrackingRecovering) {
    engine::Log::warning("[TrackingData] Body tracking recovery already in progress, skipping duplicate restart");
    return;
  }
  _isBodyTrackingRecovering = true;
  HXR_MotionTracking::StopBodyTracking();
  CoroutineUtils::WaitTimeTodo(&RestartBodyTrackingSecondHalf, 0.5f);
}

void TrackingData::RestartBodyTrackingSecondHalf() {
  // The user left Body mode in the meantime: body tracking stays as the mode switch left it.
  if (!inBodyMode()) {
    _isBodyTrackingRecovering = false;
    return;
  }
  bool started = false;
  try {
    bool supported = false;
    HXR_MotionTracking::GetBodyTrackingSupported(supported);
    if (!supported) {
      _isBodyTrackingRecovering = false;
      return;
    }
    started = HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, hxr::BodyTrackingBoneLength{}) == 0;
  } catch (const std::exception& e) {
    // A failing call is a start that did not happen; the pending mark must not stay set, or no
    // restart would ever run again.
    engine::Log::exception(e, "[TrackingData] body-tracking restart");
  }
  const float t = now();
  if (!started) {
    _isBodyTrackingRecovering = false;
    _lastBodyTrackingCheckTime = t;
    _bodyDataEmptyFrameCount = 0;
    setState(::TrackerState::trackingLost);
    _lastCalibAppLaunchTime = t;
    OpenCalibrationApp();
    return;
  }
  _bodyTrackingLostFrameCount = 0;
  _bodyDataEmptyFrameCount = 0;
  _isBodyTrackingRecovering = false;
  setState(::TrackerState::accurate);
  bool isTracking = false;
  hxr::BodyTrackingStatus status;
  HXR_MotionTracking::GetBodyTrackingState(isTracking, status);
  if (status.stateCode == hxr::BT_VALID) return;
  setState(::TrackerState::trackingLost);
  _lastBodyTrackingCheckTime = t;
  _bodyDataEmptyFrameCount = 0;
  _lastCalibAppLaunchTime = t;
  OpenCalibrationApp();
}

void TrackingData::OpenCalibrationApp() {
  try {
    HXR_MotionTracking::StartMotionTrackerCalibApp();
  } catch (const std::exception& e) {
    engine::Log::exception(e, "[TrackingData] tracker calibration application");
  }
}

}  // namespace Robot

// ---- the health check, once per rendered frame after the ticks

void RecordRGBMP4::CheckBodyTrackingHealth() {
  const float t = now();
  if (t < _recoveryCooldownEndTime) return;
  if (t - _lastTrackingHealthCheckTime < _trackingHealthCheckInterval) return;
  _lastTrackingHealthCheckTime = t;
  if (inBodyMode() && TrackerSetting::Ins && TrackerSetting::Ins->TrackerState == ::TrackerState::trackingLost) {
    if (++_consecutiveTrackingLostChecks >= MAX_LOST_CHECKS) TriggerBodyTrackingRecovery();
    return;
  }
  _consecutiveTrackingLostChecks = 0;
}

void RecordRGBMP4::TriggerBodyTrackingRecovery() {
  _recoveryCooldownEndTime = now() + RECOVERY_COOLDOWN;
  _consecutiveTrackingLostChecks = 0;
  Robot::TrackingData::RestartBodyTracking();
}
