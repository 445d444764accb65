/*
 * Samples the head, controllers, hands, body joints and motion trackers into a frame cache and
 * writes that cache out as one JSON record. The tracking mode and the on/off switches decide which
 * parts are sampled; a part without a sample is marked invalid and left out of the record, or
 * written as null when only one hand is missing. Tracker events rebuild the device list that
 * motion sampling walks. CollectData has to run before WriteJsonDirect, because the writer takes
 * poses, times and state names from what was cached.
 */
#include "tracking/TrackingData.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Utf8.h"
#include "platform/HXR_EnterpriseTracking.h"
#include "platform/HXR_HandTracking.h"
#include "platform/HXR_Input.h"
#include "platform/HXR_MotionTracking.h"
#include "platform/HXR_Plugin.h"
#include "platform/HXR_System.h"
#include "platform/XrInputDevice.h"
#include "tracking/EnterpriseAPI_RGB.h"
#include "tracking/NumberText.h"
#include "tracking/PreviewTracker.h"
#include "tracking/Robot_Console.h"
#include "tracking/TrackerSetting.h"
#include "tracking/Utils.h"

namespace Robot {

namespace {

// The vendor's poses are right-handed; the application's frame mirrors z.
engine::Vector3 toApp(const hxr::Vector3f& p) { return {p.x, p.y, -p.z}; }
// Mirroring z turns (x, y, z, w) into (-x, -y, z, w); this returns its negative, which is the same
// rotation. The identity (0,0,0,1) therefore comes out as (0,0,0,-1), so a comparison of
// components must allow for the sign.
engine::Quaternion toApp(const hxr::Quatf& q) { return {q.x, q.y, -q.z, -q.w}; }
engine::Vector3 toApp(const engine::Vector3& p) { return {p.x, p.y, -p.z}; }
engine::Quaternion toApp(const engine::Quaternion& q) { return {q.x, q.y, -q.z, -q.w}; }

// Scene time needs a running engine; without one the clock reads 0 instead of touching it.
float sceneTimeNow() { return engine::Engine::exists() ? static_cast<float>(engine::Time::gameTime()) : 0.0f; }

// A counter that keeps counting ticks for as long as the process runs, without overflowing.
void countUp(std::int32_t& counter) {
  // Holds at the largest value, since signed overflow is undefined and a wrapped counter would
  // turn negative and look like no loss at all.
  if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

// ---- record pieces. Numbers are formatted into the shared scratch buffer and appended from there.

void appendInt(std::string& b, char* buf, std::int32_t v) { b.append(buf, NumberText::writeInt(buf, 256, v)); }
void appendUInt(std::string& b, char* buf, std::uint32_t v) { b.append(buf, NumberText::writeUInt(buf, 256, v)); }
void appendLong(std::string& b, char* buf, std::int64_t v) { b.append(buf, NumberText::writeLong(buf, 256, v)); }
void appendFloat(std::string& b, char* buf, float v) { b.append(buf, NumberText::writeFloat(buf, 256, v)); }
void appendDouble(std::string& b, char* buf, double v) { b.append(buf, NumberText::writeDouble(buf, 256, v)); }
void appendBool(std::string& b, bool v) { b.append(v ? "true" : "false"); }

// POS "x,y,z" and ROT "x,y,z,w": round-trip texts joined by commas, assembled in the scratch
// buffer and appended in one piece.
void appendComponents(std::string& b, char* buf, std::initializer_list<float> components) {
  std::size_t n = 0;
  buf[n++] = '"';
  for (const float c : components) {
    // After the opening quote n is 1, so the first component gets no comma and each later one
    // does: three components give two commas.
    if (n > 1) buf[n++] = ',';
    n += NumberText::writeRoundTrip(buf + n, 256 - n, c);
  }
  buf[n++] = '"';
  b.append(buf, n);
}

void appendPos(std::string& b, char* buf, const engine::Vector3& p) { appendComponents(b, buf, {p.x, p.y, p.z}); }

void appendRot(std::string& b, char* buf, const engine::Quaternion& q) {
  appendComponents(b, buf, {q.x, q.y, q.z, q.w});
}

void appendPosRot(std::string& b, char* buf, const engine::Vector3& p, const engine::Quaternion& q) {
  b.append("\"pos\":");
  appendPos(b, buf, p);
  b.append(",\"rot\":");
  appendRot(b, buf, q);
}

// A text from outside the fixed vocabularies (a tracker serial, a robot or bone name) as the
// contents of a JSON string: quotes, backslashes and control characters escaped, bytes that are not
// UTF-8 replaced by U+FFFD. Ordinary serials come out unchanged.
void appendEscaped(std::string& b, std::string_view s) {
  // One scan decides whether the text can be appended whole. The unsigned cast matters: where char
  // is signed, a byte such as 0xC3 would be negative and pass for a control character.
  const bool plain = std::all_of(s.begin(), s.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
  });
  if (plain) {
    b.append(s);
    return;
  }
  static constexpr char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      b += '\\';
      b += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      switch (c) {
        case '\b': b.append("\\b"); break;
        case '\f': b.append("\\f"); break;
        case '\n': b.append("\\n"); break;
        case '\r': b.append("\\r"); break;
        case '\t': b.append("\\t"); break;
        default:
          b.append("\\u00");
          b += hex[c >> 4];
          b += hex[c & 0xF];
      }
      ++i;
    } else if (c < 0x80) {
      b += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = engine::utf8SequenceLength(s, i); n > 0) {
      b.append(s.substr(i, n));
      i += n;
    } else {
      b.append("\xEF\xBF\xBD");
      ++i;
    }
  }
}

}  // namespace

// ---- switches

void TrackingData::SetTrackingType(TrackingType type) {
  // Choosing None changes only this value: neither branch below runs, so the head and controller
  // switches keep their state and no platform call is made. CollectBody and CollectMotion then
  // mark their parts invalid on the next tick.
  TrackingTypeValue = type;
  if (type == TrackingType::Motion) {
    // Body tracking is ended before trackers are requested for motion mode; the request's answer
    // arrives through RequestMotionTrackerComplete, which rebuilds the device list.
    HXR_MotionTracking::StopBodyTracking();
    HXR_MotionTracking::CheckMotionTrackerNumber(hxr::MotionTrackerNum::THREE);
    HeadOn = true;
    ControllerOn = true;
  } else if (type == TrackingType::Body) {
    bool supported = false;
    HXR_MotionTracking::GetBodyTrackingSupported(supported);
    if (!supported) {
      engine::Log::error("Body tracking is not supported on this device.");
      return;
    }
    HXR_MotionTracking::StartBodyTracking(hxr::BODY_JOINT_SET_BODY_FULL_START, hxr::BodyTrackingBoneLength{});
    bool isTracking = false;
    hxr::BodyTrackingStatus status;
    HXR_MotionTracking::GetBodyTrackingState(isTracking, status);
    // The calibration app is started only when the state is invalid for one of these two reasons.
    // Any other invalid state is left to the loss handling that CollectBody runs on each tick
    // without a sample.
    if (status.stateCode != hxr::BT_VALID &&
        (status.message == hxr::BT_MESSAGE_UNKNOWN || status.message == hxr::BT_MESSAGE_TRACKER_NOT_CALIBRATED)) {
      engine::Log::error("Body tracking calibration is not valid.");
      _lastCalibAppLaunchTime = sceneTimeNow();
      HXR_MotionTracking::StartMotionTrackerCalibApp();
    }
    // Ticks lost during an earlier body session must not count towards the thresholds of the new
    // one.
    ResetBodyTrackingLossCounter();
    HeadOn = true;
    ControllerOn = true;
  }
}

void TrackingData::ResetBodyTrackingLossCounter() {
  _bodyTrackingLostFrameCount = 0;
  _bodyDataEmptyFrameCount = 0;
  _isBodyTrackingRecovering = false;
}

// Puts the switches, samples, loss counters, limits and tracker lists back to their starting
// values. The cached state names are left alone together with the _prev numbers they were made
// from, so the pairs still agree; clearing only the names would leave them empty until the state
// next changed.
void TrackingData::ResetSharedState() {
  HeadOn = false;
  ControllerOn = false;
  HandTrackingOn = false;
  TrackingTypeValue = TrackingType::None;
  FrameCache = TrackingFrameCache{};
  motionInfos.clear();
  _bodyTrackingLostFrameCount = 0;
  _bodyTrackingLostThreshold = 180;
  _bodyDataEmptyFrameCount = 0;
  _bodyDataEmptyThreshold = 300;
  _isBodyTrackingRecovering = false;
  _lastBodyTrackingCheckTime = 0.0f;
  // Lies 999 s before scene time 0, far more than the 20 s cooldown, so at the start no launch
  // counts as recent.
  _lastCalibAppLaunchTime = -999.0f;
  _bodyTrackingRecoveryCooldown = 10.0f;
  _calibAppLaunchCooldown = 20.0f;
  Unsubscribe();
  trackerIds.clear();
  trackerSN.clear();
}

// ---- tracker discovery

void TrackingData::Init() {
  // A second Init keeps the one subscription: every event must rebuild the list once.
  Unsubscribe();
  // The returned numbers are kept because Unsubscribe needs them to remove exactly these
  // listeners; 0 stands for not subscribed.
  _requestCompleteListener = HXR_MotionTracking::RequestMotionTrackerCompleteAction.addListener(&RequestMotionTrackerComplete);
  _connectionListener = HXR_MotionTracking::MotionTrackerConnectionAction.addListener(&MTConnectCB);
  _powerKeyListener = HXR_MotionTracking::MotionTrackerPowerKeyAction.addListener(&MTKeyValue);
}

void TrackingData::Cleanup() {
  // Subscriptions go first, so that no later event can refill the lists emptied below.
  Unsubscribe();
  trackerIds.clear();
  trackerSN.clear();
  motionInfos.clear();
  engine::Log::info("[TrackingData] Event subscriptions cleaned up");
}

void TrackingData::Unsubscribe() {
  if (_requestCompleteListener != 0) HXR_MotionTracking::RequestMotionTrackerCompleteAction.removeListener(_requestCompleteListener);
  if (_connectionListener != 0) HXR_MotionTracking::MotionTrackerConnectionAction.removeListener(_connectionListener);
  if (_powerKeyListener != 0) HXR_MotionTracking::MotionTrackerPowerKeyAction.removeListener(_powerKeyListener);
  // Zeroing the numbers makes a repeated call do nothing, which Init, Cleanup and ResetSharedState
  // rely on, as they may follow one another in any order.
  _requestCompleteListener = 0;
  _connectionListener = 0;
  _powerKeyListener = 0;
}

void TrackingData::RequestMotionTrackerComplete(const hxr::RequestMotionTrackerCompleteEventData& event) {
  // The count may claim more ids than the event carries.
  const std::size_t n = std::min<std::size_t>(event.trackerCount, event.trackerIds.size());
  trackerIds.assign(event.trackerIds.begin(), event.trackerIds.begin() + static_cast<std::ptrdiff_t>(n));
  AddMotionInfo();
}

// Neither argument is used: any connection change reads the whole device list again, so a missed
// or repeated event cannot leave the list half updated.
void TrackingData::MTConnectCB(std::int64_t /*trackerId*/, std::int32_t /*state*/) { AddMotionInfo(); }

void TrackingData::MTKeyValue(std::int64_t /*trackerId*/, bool /*pressed*/) {}

void TrackingData::AddMotionInfo() {
  // Both lists are rebuilt from nothing, so devices that are no longer reported disappear. They
  // are emptied and filled together because motion sampling uses motionInfos while the console's
  // rows come from trackerSN.
  trackerSN.clear();
  motionInfos.clear();

  const std::vector<hxr::TrackerDevice> devices = HXR_Enterprise::GetTrackerDevices();
  for (const hxr::TrackerDevice& device : devices) {
    motionInfos.push_back(MotionInfo{device.id, device.sn, device.connectState});
    // A second device with the same id keeps the first one's serial; the list keeps both.
    trackerSN.insert(device.id, device.sn);
  }

  // Marker k stands for device k of the list: shown only while that device is connected and carries
  // the marker's serial.
  if (PreviewTracker::Ins) {
    const std::vector<MotionTrackingDic>& entries = PreviewTracker::Ins->motionSN;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      engine::SceneObject* marker = entries[i].motionObj.get();
      if (!marker) continue;
      // The index test comes first and guards both device reads: with 2 devices and 3 markers,
      // marker 2 is hidden without touching devices[2]. The same serial at another position does
      // not show the marker either.
      marker->setActive(i < devices.size() && devices[i].connectState == 1 && devices[i].sn == entries[i].SN);
    }
  }

  // Runs last, when trackerSN is complete. The console drops its bone choices on this call, so
  // every tracker event that leads here makes the user's mapping start again.
  if (Robot_Console::Ins) Robot_Console::Ins->LoadMappingButton(trackerSN);
}

// ---- sampling

void TrackingData::CollectData() {
  // The order below matters: the predicted time is taken before the controller poses that are
  // asked for at that time, and the timestamp is taken once all samples are in. A missing
  // TrackerSetting, or a missing EnterpriseAPI_RGB before the extrinsics are cached, throws before
  // any pose is sampled, so the cache then still holds the previous tick's poses and flags.
  TrackingFrameCache& cache = FrameCache;

  _cachedPredictTime = HXR_Enterprise::GetPredictedDisplayTime() * 1000.0;

  if (!TrackerSetting::Ins) throw std::runtime_error("TrackerSetting is missing: there is no tracker state to sample");
  const auto state = static_cast<std::int32_t>(TrackerSetting::Ins->TrackerState);
  // The name is looked up again only when the number changes, so an ordinary tick costs one
  // comparison. Number and name must be updated together, or the record would go on naming an old
  // state.
  if (state != _prevTrackerState) {
    _prevTrackerState = state;
    _cachedTrackerStateStr = TrackerStateName(TrackerSetting::Ins->TrackerState);
  }

  const auto mode = static_cast<std::int32_t>(TrackingTypeValue);
  if (mode != _prevTrackingType) {
    _prevTrackingType = mode;
    _cachedTrackingTypeStr = TrackingTypeName(TrackingTypeValue);
  }

  // The camera parameters are read once and their text is reused in every record; a later change
  // of the capture width or height is not picked up. If the panel is missing the flag stays false,
  // so the next tick tries again.
  if (!_extrinsicsInitialized) {
    if (!EnterpriseAPI_RGB::Ins)
      throw std::runtime_error("EnterpriseAPI_RGB is missing: there is no capture size for the camera extrinsics");
    const RGBCameraParamsNew p =
        HXR_Enterprise::GetCameraParametersNewEx(EnterpriseAPI_RGB::Ins->width, EnterpriseAPI_RGB::Ins->height);
    char* buf = _fmtBuf;
    std::string text;
    // The text is left position, left rotation, right position, right rotation, joined by three
    // commas. Each piece is copied out of the buffer before the next one overwrites it.
    text.append(buf, NumberText::writeVector(buf, sizeof _fmtBuf, p.l_pos.x, p.l_pos.y, p.l_pos.z)).append(",");
    text.append(buf, NumberText::writeRotation(buf, sizeof _fmtBuf, p.l_rot.x, p.l_rot.y, p.l_rot.z, p.l_rot.w))
        .append(",");
    text.append(buf, NumberText::writeVector(buf, sizeof _fmtBuf, p.r_pos.x, p.r_pos.y, p.r_pos.z)).append(",");
    text.append(buf, NumberText::writeRotation(buf, sizeof _fmtBuf, p.r_rot.x, p.r_rot.y, p.r_rot.z, p.r_rot.w));
    // Stored only when all four pieces are in place, so the cache never holds part of the text.
    _cachedExtrinsicsStr = std::move(text);
    _extrinsicsInitialized = true;
  }

  if (HeadOn) {
    hxr::SensorState sensor;
    int frameIndex = 0;
    HXR_System::GetPredictedMainSensorStateNew(sensor, frameIndex);
    cache.HeadPosition = toApp(sensor.pose.position);
    cache.HeadRotation = toApp(sensor.pose.orientation);
    cache.HeadValid = true;
  } else {
    // Only the flag is cleared. The old pose stays in the cache, so readers must test HeadValid
    // before using it.
    cache.HeadValid = false;
  }

  if (ControllerOn) {
    using hxr::ControllerDevice;
    cache.LeftControllerPosition =
        toApp(HXR_Input::GetControllerPredictPosition(ControllerDevice::LeftController, _cachedPredictTime));
    cache.LeftControllerRotation =
        toApp(HXR_Input::GetControllerPredictRotation(ControllerDevice::LeftController, _cachedPredictTime));
    const XrInputDevice left = XrInputDevice::AtNode(XrNode::LeftHand);
    // Starts from the last tick's stick position, so a read that leaves axis untouched repeats the
    // old value instead of jumping to the centre.
    engine::Vector2 axis{_cachedLAxisX, _cachedLAxisY};
    left.TryGetFeatureValue(XrFeature::Primary2DAxis, axis);
    _cachedLAxisX = axis.x;
    _cachedLAxisY = axis.y;
    left.TryGetFeatureValue(XrFeature::Primary2DAxisClick, _cachedLAxisClick);
    left.TryGetFeatureValue(XrFeature::Grip, _cachedLGrip);
    left.TryGetFeatureValue(XrFeature::Trigger, _cachedLTrigger);
    left.TryGetFeatureValue(XrFeature::PrimaryButton, _cachedLPrimary);
    left.TryGetFeatureValue(XrFeature::SecondaryButton, _cachedLSecondary);
    left.TryGetFeatureValue(XrFeature::MenuButton, _cachedLMenu);

    cache.RightControllerPosition =
        toApp(HXR_Input::GetControllerPredictPosition(ControllerDevice::RightController, _cachedPredictTime));
    cache.RightControllerRotation =
        toApp(HXR_Input::GetControllerPredictRotation(ControllerDevice::RightController, _cachedPredictTime));
    const XrInputDevice right = XrInputDevice::AtNode(XrNode::RightHand);
    // The variable is shared with the left stick and has to be loaded again here, or a right-hand
    // read that leaves it untouched would report the left stick.
    axis = {_cachedRAxisX, _cachedRAxisY};
    right.TryGetFeatureValue(XrFeature::Primary2DAxis, axis);
    _cachedRAxisX = axis.x;
    _cachedRAxisY = axis.y;
    right.TryGetFeatureValue(XrFeature::Primary2DAxisClick, _cachedRAxisClick);
    right.TryGetFeatureValue(XrFeature::Grip, _cachedRGrip);
    right.TryGetFeatureValue(XrFeature::Trigger, _cachedRTrigger);
    right.TryGetFeatureValue(XrFeature::PrimaryButton, _cachedRPrimary);
    right.TryGetFeatureValue(XrFeature::SecondaryButton, _cachedRSecondary);
    right.TryGetFeatureValue(XrFeature::MenuButton, _cachedRMenu);
    cache.ControllerValid = true;
  } else {
    cache.ControllerValid = false;
  }

  CollectHands();
  CollectBody();
  CollectMotion();

  _cachedTimeStampNs = Utils::GetCurrentTimestamp();
  _cachedInputDevice = static_cast<std::int32_t>(HXR_HandTracking::GetActiveInputDevice());
}

void TrackingData::CollectHands() {
  TrackingFrameCache& cache = FrameCache;
  // Both are needed: the switch on the console and hands as the active input. When either is
  // missing both hands are invalidated, because flags left from an earlier tick would send old
  // joints as new ones.
  if (!HandTrackingOn || HXR_HandTracking::GetActiveInputDevice() != hxr::ActiveInputDevice::HandTrackingActive) {
    cache.LeftHandValid = false;
    cache.RightHandValid = false;
    return;
  }
  // Holds references, so the loop below writes straight into the cache and the cached hand fields,
  // with the same code for both hands. The initialisers are matched by position, so a field added
  // or moved here must be moved in both rows as well.
  struct Side {
    hxr::HandType hand;
    std::uint32_t& active;
    std::uint32_t& count;
    float& scale;
    std::array<engine::Vector3, TrackingFrameCache::kHandCapacity>& positions;
    std::array<engine::Quaternion, TrackingFrameCache::kHandCapacity>& rotations;
    std::int32_t& jointCount;
    bool& valid;
  };
  Side sides[2] = {
      {hxr::HandType::HandLeft, _cachedLeftHandActive, _cachedLeftHandCount, _cachedLeftHandScale,
       cache.LeftHandPositions, cache.LeftHandRotations, cache.LeftHandJointCount, cache.LeftHandValid},
      {hxr::HandType::HandRight, _cachedRightHandActive, _cachedRightHandCount, _cachedRightHandScale,
       cache.RightHandPositions, cache.RightHandRotations, cache.RightHandJointCount, cache.RightHandValid},
  };
  for (Side& side : sides) {
    hxr::HandJointLocations locations;
    // A failed read invalidates this hand only, and the loop goes on to the other one.
    if (!HXR_HandTracking::GetJointLocations(side.hand, locations)) {
      side.valid = false;
      continue;
    }
    side.active = locations.isActive;
    // The count is kept as the platform reports it and may exceed the number of joints written,
    // which is limited below.
    side.count = locations.jointCount;
    side.scale = locations.handScale;
    // A null joint array counts as length 0, which makes n 0 and the hand invalid without reading
    // the array.
    const std::uint32_t available = locations.jointLocations ? locations.jointLocationsLength : 0;
    // The smallest of the reported count, the cache's capacity and the array's length bounds both
    // the reads and the writes: a count of 26 with an array of 20 copies at most 20.
    const auto n = static_cast<std::int32_t>(
        std::min({locations.jointCount, static_cast<std::uint32_t>(TrackingFrameCache::kHandCapacity), available}));
    for (std::int32_t i = 0; i < n; ++i) {
      side.positions[static_cast<std::size_t>(i)] = toApp(locations.jointLocations[i].pose.position);
      side.rotations[static_cast<std::size_t>(i)] = toApp(locations.jointLocations[i].pose.orientation);
    }
    side.jointCount = n;
    side.valid = n > 0;
  }
}

void TrackingData::CollectBody() {
  TrackingFrameCache& cache = FrameCache;
  if (TrackingTypeValue != TrackingType::Body) {
    cache.BodyValid = false;
    return;
  }
  bool isTracking = false;
  hxr::BodyTrackingStatus status;
  HXR_MotionTracking::GetBodyTrackingState(isTracking, status);
  // Stays false on every path without fresh joints: an invalid state, a failed read or a missing
  // role array. One test below then handles them all.
  bool sampled = false;
  if (status.stateCode == hxr::BT_VALID) {
    hxr::BodyTrackingGetDataInfo getInfo;
    getInfo.displayTime = 0;
    hxr::BodyTrackingData data;
    // A success without any role array carries no sample either: sending the joints of an earlier
    // tick as this tick's would put stale poses on the wire.
    if (HXR_MotionTracking::GetBodyTrackingData(getInfo, data) == 0 && data.roleDatas) {
      const auto n = static_cast<std::int32_t>(
          std::min(data.roleDataCount, static_cast<std::uint32_t>(TrackingFrameCache::kBodyCapacity)));
      for (std::int32_t i = 0; i < n; ++i) {
        const hxr::BodyTrackerTransPose& p = data.roleDatas[i].localPose;
        const auto k = static_cast<std::size_t>(i);
        // Narrowed to float and copied without the z mirroring that toApp gives the other poses,
        // so body joints keep the platform's own axes.
        cache.BodyPositions[k] = {static_cast<float>(p.PosX), static_cast<float>(p.PosY), static_cast<float>(p.PosZ)};
        cache.BodyRotations[k] = {static_cast<float>(p.RotQx), static_cast<float>(p.RotQy),
                                  static_cast<float>(p.RotQz), static_cast<float>(p.RotQw)};
      }
      cache.BodyJointCount = n;
      cache.BodyValid = true;
      sampled = true;
      // Recovery runs only after at least one lost or empty tick was counted, not on every good
      // sample.
      if (_bodyTrackingLostFrameCount > 0 || _bodyDataEmptyFrameCount > 0) BodyTrackingRecovered();
    }
  }
  if (!sampled) {
    cache.BodyValid = false;
    // Counted before the handler runs, so the handler already sees this tick.
    countUp(_bodyDataEmptyFrameCount);
    HandleBodyTrackingLost();
  }
}

void TrackingData::CollectMotion() {
  TrackingFrameCache& cache = FrameCache;
  if (TrackingTypeValue != TrackingType::Motion) {
    cache.MotionValid = false;
    return;
  }
  std::int32_t stored = 0;
  for (const MotionInfo& entry : motionInfos) {
    // Trackers beyond the capacity are dropped, in the order of the device list.
    if (stored == TrackingFrameCache::kMotionCapacity) break;
    const auto predict = static_cast<std::int64_t>(HXR_Enterprise::GetPredictedDisplayTime());
    const hxr::TrackerPose pose = HXR_Enterprise::GetTrackerPose(entry.SN, predict);
    const auto k = static_cast<std::size_t>(stored);
    // Slot k of the serial, position, rotation and tracked arrays describes the same tracker; the
    // writer depends on that.
    cache.MotionSNs[k] = entry.SN;
    cache.MotionPositions[k] = toApp(hxr::Vector3f{static_cast<float>(pose.x), static_cast<float>(pose.y),
                                                   static_cast<float>(pose.z)});
    cache.MotionRotations[k] = toApp(hxr::Quatf{static_cast<float>(pose.rx), static_cast<float>(pose.ry),
                                                static_cast<float>(pose.rz), static_cast<float>(pose.rw)});
    // Means that the device list reported the tracker as connected, not that this pose is good. A
    // disconnected tracker is still sampled and goes out with isTracked false.
    if (k < _cachedMotionTracked.size()) _cachedMotionTracked[k] = entry.state == 1;
    ++stored;
  }
  cache.MotionJointCount = stored;
  // An empty device list makes the part invalid, so the record has no Motion entry instead of an
  // empty one.
  cache.MotionValid = stored > 0;
}

// ---- the record

void TrackingData::WriteJsonDirect(std::string& b, std::int32_t frameSeq) {
  // Tested before anything is appended, so this failure leaves b as it was. The method appends
  // without clearing, so a caller that reuses the string has to empty it first.
  if (!Robot_Console::Ins) throw std::runtime_error("Robot_Console is missing: the record cannot name its robot");
  const TrackingFrameCache& cache = FrameCache;
  // The same buffer serves the extrinsics text in CollectData, and the number helpers assume it
  // holds at least 256 characters. Sampling and writing must therefore not overlap.
  char* buf = _fmtBuf;

  b.append("{\"frameSeq\":");
  appendInt(b, buf, frameSeq);
  b.append(",\"predictTime\":");
  appendDouble(b, buf, _cachedPredictTime);
  b.append(",\"TrackerState\":\"");
  b.append(_cachedTrackerStateStr);
  b.append("\",\"RGBcamera_Extrinsics\":\"");
  b.append(_cachedExtrinsicsStr);
  b.append("\",\"appState\":{\"focus\":");
  // Asked for while writing, unlike the poses, so it shows the focus at this moment and not at
  // sampling time.
  appendBool(b, HXR_Plugin::Hxr_GetFocusState());
  b.append(",\"TrackingType\":\"");
  b.append(_cachedTrackingTypeStr);
  b.append("\",\"RobotType\":\"");
  // Escaped because the robot name is free text; the state and mode names beside it come from
  // fixed lists and go in as they are.
  appendEscaped(b, Robot_Console::Ins->RobotType);
  b.append("\"}");

  // Each optional part begins with its own comma. That works in any combination because appState
  // is always written before them and timeStampNs always follows.
  if (cache.HeadValid) {
    b.append(",\"Head\":{");
    appendPosRot(b, buf, cache.HeadPosition, cache.HeadRotation);
    b.append("}");
  }

  if (cache.ControllerValid) {
    const auto side = [&](float ax, float ay, bool click, float grip, float trigger, bool primary, bool secondary,
                          bool menu, const engine::Vector3& p, const engine::Quaternion& q) {
      b.append("{\"axisX\":");
      appendFloat(b, buf, ax);
      b.append(",\"axisY\":");
      appendFloat(b, buf, ay);
      b.append(",\"axisClick\":");
      appendBool(b, click);
      b.append(",\"grip\":");
      appendFloat(b, buf, grip);
      b.append(",\"trigger\":");
      appendFloat(b, buf, trigger);
      b.append(",\"primaryButton\":");
      appendBool(b, primary);
      b.append(",\"secondaryButton\":");
      appendBool(b, secondary);
      b.append(",\"menuButton\":");
      appendBool(b, menu);
      b.append(",");
      appendPosRot(b, buf, p, q);
      b.append("}");
    };
    b.append(",\"Controller\":{\"left\":");
    side(_cachedLAxisX, _cachedLAxisY, _cachedLAxisClick, _cachedLGrip, _cachedLTrigger, _cachedLPrimary,
         _cachedLSecondary, _cachedLMenu, cache.LeftControllerPosition, cache.LeftControllerRotation);
    b.append(",\"right\":");
    side(_cachedRAxisX, _cachedRAxisY, _cachedRAxisClick, _cachedRGrip, _cachedRTrigger, _cachedRPrimary,
         _cachedRSecondary, _cachedRMenu, cache.RightControllerPosition, cache.RightControllerRotation);
    b.append("}");
  }

  // One valid hand is enough for the entry; the other side is then null, so both keys are present
  // whenever Hand is.
  if (cache.LeftHandValid || cache.RightHandValid) {
    const auto hand = [&](bool valid, std::uint32_t active, std::uint32_t count, float scale, std::int32_t joints,
                          const auto& positions, const auto& rotations) {
      if (!valid) {
        b.append("null");
        return;
      }
      b.append("{\"isActive\":");
      appendUInt(b, buf, active);
      b.append(",\"count\":");
      appendUInt(b, buf, count);
      b.append(",\"scale\":");
      appendFloat(b, buf, scale);
      b.append(",\"HandJointLocations\":[");
      for (std::int32_t i = 0; i < joints; ++i) {
        if (i > 0) b.append(",");
        b.append("{");
        appendPosRot(b, buf, positions[static_cast<std::size_t>(i)], rotations[static_cast<std::size_t>(i)]);
        b.append("}");
      }
      b.append("]}");
    };
    b.append(",\"Hand\":{\"leftHand\":");
    hand(cache.LeftHandValid, _cachedLeftHandActive, _cachedLeftHandCount, _cachedLeftHandScale,
         cache.LeftHandJointCount, cache.LeftHandPositions, cache.LeftHandRotations);
    b.append(",\"rightHand\":");
    hand(cache.RightHandValid, _cachedRightHandActive, _cachedRightHandCount, _cachedRightHandScale,
         cache.RightHandJointCount, cache.RightHandPositions, cache.RightHandRotations);
    b.append("}");
  }

  if (cache.BodyValid) {
    // By now the start of the record is already in b, so a caller that catches this must discard
    // the unfinished text.
    if (!PreviewTracker::Ins) throw std::runtime_error("PreviewTracker is missing: the body joints cannot be named");
    b.append(",\"Body\":{\"joints\":[");
    for (std::int32_t i = 0; i < cache.BodyJointCount; ++i) {
      if (i > 0) b.append(",");
      b.append("{\"bone\":\"");
      // Joint i takes the name at index i, so the order of the preview's names has to match the
      // order of the platform's joints. The name is not escaped.
      b.append(PreviewTracker::Ins->GetBone(i));
      b.append("\",");
      appendPosRot(b, buf, cache.BodyPositions[static_cast<std::size_t>(i)],
                   cache.BodyRotations[static_cast<std::size_t>(i)]);
      b.append("}");
    }
    b.append("]}");
  }

  if (cache.MotionValid) {
    b.append(",\"Motion\":{\"joints\":[");
    for (std::int32_t i = 0; i < cache.MotionJointCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (i > 0) b.append(",");
      b.append("{\"bone\":\"");
      // A tracker without a mapping entry is still written, with an empty bone name, and can be
      // told apart by its serial.
      if (const std::string* bone = Robot_Console::Ins->GetMappingBone(cache.MotionSNs[k])) appendEscaped(b, *bone);
      b.append("\",\"sn\":\"");
      appendEscaped(b, cache.MotionSNs[k]);
      b.append("\",");
      appendPosRot(b, buf, cache.MotionPositions[k], cache.MotionRotations[k]);
      b.append(",\"isTracked\":");
      // Repeats the bound used when the flag was stored: a slot beyond the array has no flag and
      // is written as false.
      appendBool(b, k < _cachedMotionTracked.size() && _cachedMotionTracked[k]);
      b.append("}");
    }
    b.append("]}");
  }

  b.append(",\"timeStampNs\":");
  appendLong(b, buf, _cachedTimeStampNs);
  b.append(",\"Input\":");
  appendInt(b, buf, _cachedInputDevice);
  b.append("}");
}

}  // namespace Robot
