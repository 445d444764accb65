#pragma once
// The tracking sampler and record encoder.
//
// Once per tick CollectData samples everything the headset tracks: the poses go into the shared
// frame cache, the rest (controller axes and buttons, hand activity and scale, tracker flags, the
// predicted display time, the state and mode names, the camera extrinsics text, the timestamp, the
// active input device) into the sampler's own fields. WriteJsonDirect then appends the tick's
// tracking record, one line of JSON in a fixed member order, to the caller's text builder.
//
// The switches, the mode, the frame cache and the tracker list are process-wide: the robot console
// and tracker discovery reach them without holding the sampler. Main thread only. Nothing is
// allocated per tick once the builder, the tracker serials and the state names have settled.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Operations.h"
#include "engine/InsertionOrderedMap.h"
#include "tracking/MotionInfo.h"
#include "tracking/TrackerState.h"
#include "tracking/TrackingFrameCache.h"

namespace hxr {
struct RequestMotionTrackerCompleteEventData;
}

namespace Robot {

class TrackingData {
 public:
  enum class TrackingType : std::int32_t { None = 0, Body = 1, Motion = 2 };

  static constexpr std::string_view TrackingTypeName(TrackingType type) {
    switch (type) {
      case TrackingType::None: return "None";
      case TrackingType::Body: return "Body";
      case TrackingType::Motion: return "Motion";
    }
    return "";
  }

  // ---- process-wide state
  static inline bool HeadOn = false;
  static inline bool ControllerOn = false;
  static inline bool HandTrackingOn = false;
  static inline TrackingType TrackingTypeValue = TrackingType::None;
  static inline TrackingFrameCache FrameCache;
  // Trackers in the order of the enterprise device list; filled by tracker discovery.
  static inline std::vector<MotionInfo> motionInfos;
  // Tracker discovery: the ids of the last request-complete event (kept, not read), and tracker id
  // -> serial in the order of the device list.
  static inline std::vector<std::int64_t> trackerIds;
  static inline InsertionOrderedMap<std::int64_t, std::string> trackerSN;

  // Body-tracking loss bookkeeping, counted in ticks without body data while in Body mode.
  static inline std::int32_t _bodyTrackingLostFrameCount = 0;
  static inline std::int32_t _bodyTrackingLostThreshold = 180;
  static inline std::int32_t _bodyDataEmptyFrameCount = 0;
  static inline std::int32_t _bodyDataEmptyThreshold = 300;
  static inline bool _isBodyTrackingRecovering = false;
  static inline float _lastBodyTrackingCheckTime = 0.0f;
  static inline float _lastCalibAppLaunchTime = -999.0f;
  static inline float _bodyTrackingRecoveryCooldown = 10.0f;
  static inline float _calibAppLaunchCooldown = 20.0f;

  static void SetHeadOn(bool on) { HeadOn = on; }
  static void SetControllerOn(bool on) { ControllerOn = on; }
  static void SetHandTrackingOn(bool on) { HandTrackingOn = on; }
  static void SetTrackingType(TrackingType type);
  static bool HasTracking() { return HeadOn || ControllerOn || HandTrackingOn || TrackingTypeValue != TrackingType::None; }

  // Both loss counters to 0 and no restart pending.
  static void ResetBodyTrackingLossCounter();
  // The loss step for one Body-mode tick without body data (the empty counter already counted it).
  static void HandleBodyTrackingLost();
  // Stops body tracking now and starts it again 0.5 s later (refused while a restart is pending).
  static void RestartBodyTracking();

  // ---- tracker discovery. The trackers become known only through the vendor's tracker events;
  // every event rebuilds the tracker list and the id -> serial map, shows the preview rig's markers
  // of the connected trackers and has the robot console rebuild its mapping rows, which drops the
  // user's mapping. The vendor raises the events on the main thread between ticks.
  static void Init();
  static void Cleanup();
  static void RequestMotionTrackerComplete(const hxr::RequestMotionTrackerCompleteEventData& event);
  static void MTConnectCB(std::int64_t trackerId, std::int32_t state);
  static void MTKeyValue(std::int64_t trackerId, bool pressed);
  static void AddMotionInfo();

  // Back to the state of a freshly started process: switches off, mode None, empty tracker list,
  // cache flags clear, loss counters at their start values. Tests begin with it.
  static void ResetSharedState();

  // ---- per sampler
  void CollectData();
  // Appends one record to `builder` (cleared by the caller). Throws when the robot console, or for
  // body joints the preview rig, is missing.
  void WriteJsonDirect(std::string& builder, std::int32_t frameSeq);

 private:
  // The recovery step for a Body-mode tick with body data while a loss was being counted.
  static void BodyTrackingRecovered();
  // The second half of a restart, 0.5 s after its first.
  static void RestartBodyTrackingSecondHalf();
  static void OpenCalibrationApp();
  void CollectHands();
  void CollectBody();
  void CollectMotion();

  double _cachedPredictTime = 0.0;
  std::int32_t _prevTrackerState = -1;
  std::string_view _cachedTrackerStateStr;
  std::int32_t _prevTrackingType = -1;
  std::string_view _cachedTrackingTypeStr;
  bool _extrinsicsInitialized = false;
  std::string _cachedExtrinsicsStr;
  float _cachedLAxisX = 0, _cachedLAxisY = 0, _cachedRAxisX = 0, _cachedRAxisY = 0;
  float _cachedLGrip = 0, _cachedLTrigger = 0, _cachedRGrip = 0, _cachedRTrigger = 0;
  bool _cachedLAxisClick = false, _cachedLPrimary = false, _cachedLSecondary = false, _cachedLMenu = false;
  bool _cachedRAxisClick = false, _cachedRPrimary = false, _cachedRSecondary = false, _cachedRMenu = false;
  std::uint32_t _cachedLeftHandActive = 0, _cachedRightHandActive = 0;
  std::uint32_t _cachedLeftHandCount = 0, _cachedRightHandCount = 0;
  float _cachedLeftHandScale = 0, _cachedRightHandScale = 0;
  std::array<bool, 8> _cachedMotionTracked{};
  std::int64_t _cachedTimeStampNs = 0;
  std::int32_t _cachedInputDevice = 0;

  // The subscriptions of Init, 0 while none is held.
  static inline int _requestCompleteListener = 0;
  static inline int _connectionListener = 0;
  static inline int _powerKeyListener = 0;
  static void Unsubscribe();

  // Number scratch of the encoder, shared by every encoding (one at a time, on the main thread).
  static inline char _fmtBuf[256] = {};
};

}  // namespace Robot

template <>
struct engine::EnumNames<Robot::TrackingData::TrackingType> {
  static std::span<const std::pair<std::string_view, Robot::TrackingData::TrackingType>> get() {
    using T = Robot::TrackingData::TrackingType;
    static constexpr std::array<std::pair<std::string_view, T>, 3> names{{
        {"None", T::None},
        {"Body", T::Body},
        {"Motion", T::Motion},
    }};
    return names;
  }
};
