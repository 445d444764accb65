/*
 * Plays a headset whose poses, buttons and joints are pure functions of a clock in seconds, so the
 * same time gives the same answer. Backend queries first pass through enter, which counts and logs
 * the call and may throw a scripted failure. They then prefer pinned or overridden values and fall
 * back to the computed motion. Tracker events and focus changes are held until the matching take
 * method collects them. Joint and body data are handed out as pointers into buffers owned by this
 * object, so the next query of the same kind overwrites them.
 */
#include "platform/SimulatedHeadset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Time.h"

namespace {

// A standing wearer, in the body-tracking service's frame: role index -> rest position.
constexpr std::array<std::array<float, 3>, 24> kBodyRest = {{
    {0.00f, 0.95f, 0.00f},   // pelvis
    {-0.09f, 0.90f, 0.01f},  // left hip
    {0.09f, 0.90f, 0.01f},   // right hip
    {0.00f, 1.05f, 0.00f},   // spine 1
    {-0.10f, 0.50f, 0.02f},  // left knee
    {0.10f, 0.50f, 0.02f},   // right knee
    {0.00f, 1.18f, 0.00f},   // spine 2
    {-0.10f, 0.09f, 0.00f},  // left ankle
    {0.10f, 0.09f, 0.00f},   // right ankle
    {0.00f, 1.30f, 0.00f},   // spine 3
    {-0.11f, 0.02f, 0.10f},  // left foot
    {0.11f, 0.02f, 0.10f},   // right foot
    {0.00f, 1.48f, 0.00f},   // neck
    {-0.07f, 1.42f, 0.00f},  // left collar
    {0.07f, 1.42f, 0.00f},   // right collar
    {0.00f, 1.62f, 0.02f},   // head
    {-0.18f, 1.40f, 0.00f},  // left shoulder
    {0.18f, 1.40f, 0.00f},   // right shoulder
    {-0.22f, 1.12f, 0.02f},  // left elbow
    {0.22f, 1.12f, 0.02f},   // right elbow
    {-0.24f, 0.86f, 0.06f},  // left wrist
    {0.24f, 0.86f, 0.06f},   // right wrist
    {-0.25f, 0.78f, 0.08f},  // left hand
    {0.25f, 0.78f, 0.08f},   // right hand
}};

// A turn about the vertical axis as an x, y, z, w quaternion, which needs half the angle: dividing
// by 360 rather than 180 does the halving. For 90 degrees, half is 0.785 and both y and w are
// 0.707.
hxr::Quatf yaw(double degrees) {
  const double half = degrees * 3.14159265358979323846 / 360.0;
  return {0.0f, static_cast<float>(std::sin(half)), 0.0f, static_cast<float>(std::cos(half))};
}

// Makes the narrowing explicit; without it the braced float initialisers below would reject double
// expressions.
float f(double v) { return static_cast<float>(v); }

}  // namespace

// The log gets its full size here because enter and calls index it modulo its size, which must not
// be zero.
SimulatedHeadset::SimulatedHeadset(double startSeconds) : startSeconds_(startSeconds), log_(kCallLogCapacity) {
  // The plain setter is used so that the initial trackers queue no connection events.
  setTrackerCount(3);
  cameraParams.fx = 1234.5678;
  cameraParams.fy = 617.283945;
  cameraParams.cx = 1024.25;
  cameraParams.cy = 384.125;
  cameraParams.l_pos = {0.03f, -0.01f, 0.0f};
  cameraParams.l_rot = {0.0f, 0.0f, 0.0f, 1.0f};
  cameraParams.r_pos = {-0.03f, -0.01f, 0.0f};
  cameraParams.r_rot = {0.0f, 0.0f, 0.0f, 1.0f};
}

void SimulatedHeadset::setClock(std::function<double()> secondsSinceStart) { clock_ = std::move(secondsSinceStart); }

// Without a clock or an engine, time stands still at startSeconds_. An empty function given to
// setClock brings the engine time back.
double SimulatedHeadset::displaySeconds() const {
  if (clock_) return startSeconds_ + clock_();
  return startSeconds_ + (engine::Engine::exists() ? engine::Time::unscaledTime() : 0.0);
}

// Rebuilds the list from scratch, dropping any edits to earlier entries, and raises no event. Ids
// and serials follow from the position: a count of 2 gives 1001 with T0001 and 1002 with T0002.
void SimulatedHeadset::setTrackerCount(int count) {
  trackers.clear();
  const int n = std::clamp(count, 0, static_cast<int>(kMaxTrackers));
  for (int i = 0; i < n; ++i) trackers.push_back({1001 + i, fmt::format("T{:04}", i + 1), 1});
}

// Since ids depend on position, only the tail of the list differs between two counts. Going from 3
// to 1 reports 1002 and 1003 with state 0; going back reports them with state 1. The old list is
// copied first because setTrackerCount clears it.
void SimulatedHeadset::changeTrackerCount(int count) {
  const std::vector<hxr::TrackerDevice> before = trackers;
  setTrackerCount(count);
  for (std::size_t i = trackers.size(); i < before.size(); ++i) raiseTrackerConnection(before[i].id, 0);
  for (std::size_t i = before.size(); i < trackers.size(); ++i) raiseTrackerConnection(trackers[i].id, 1);
}

// The count and the ids are passed on as given, so a test can make them disagree.
void SimulatedHeadset::raiseRequestComplete(std::uint32_t trackerCount, std::vector<std::int64_t> trackerIds) {
  hxr::MotionTrackerEvent e;
  e.kind = hxr::MotionTrackerEvent::Kind::RequestComplete;
  e.request.trackerCount = trackerCount;
  e.request.trackerIds = std::move(trackerIds);
  trackerEvents_.push_back(std::move(e));
}

// Queues the event only; the tracker list keeps its state. setTrackerConnectState changes both.
void SimulatedHeadset::raiseTrackerConnection(std::int64_t trackerId, std::int32_t state) {
  hxr::MotionTrackerEvent e;
  e.kind = hxr::MotionTrackerEvent::Kind::Connection;
  e.trackerId = trackerId;
  e.state = state;
  trackerEvents_.push_back(std::move(e));
}

void SimulatedHeadset::raiseTrackerPowerKey(std::int64_t trackerId, bool pressed) {
  hxr::MotionTrackerEvent e;
  e.kind = hxr::MotionTrackerEvent::Kind::PowerKey;
  e.trackerId = trackerId;
  e.pressed = pressed;
  trackerEvents_.push_back(std::move(e));
}

// The list is updated before the event is queued, and the event is raised even if no tracker has
// this id. A state other than 1 makes motionTrackerLocation report no pose.
void SimulatedHeadset::setTrackerConnectState(std::int64_t trackerId, std::int32_t state) {
  for (hxr::TrackerDevice& device : trackers)
    if (device.id == trackerId) device.connectState = state;
  raiseTrackerConnection(trackerId, state);
}

// Moves the queue out in the order raised and leaves it empty, so each event is handed over once.
std::vector<hxr::MotionTrackerEvent> SimulatedHeadset::takeMotionTrackerEvents() { return std::exchange(trackerEvents_, {}); }

// The name must equal the text the method passes to enter, such as "GetTrackerPose". A new count
// replaces the old one instead of adding to it, and zero or less cancels the failure.
void SimulatedHeadset::failCall(std::string_view call, int times) {
  if (times <= 0) {
    if (auto it = failures_.find(call); it != failures_.end()) failures_.erase(it);
    return;
  }
  failures_[std::string(call)] = times;
}

// The deadline is on the display clock: 2.5 seconds asked for at 100 ends the loss at 102.5.
// Without a value it lasts until restoreBodyData; a negative one counts as 0 and loses nothing,
// because bodyDataLost compares strictly.
void SimulatedHeadset::loseBodyData(std::optional<double> seconds) {
  bodyDataLostUntil_ = seconds ? displaySeconds() + std::max(0.0, *seconds) : std::numeric_limits<double>::infinity();
}

void SimulatedHeadset::restoreBodyData() { bodyDataLostUntil_ = -1.0; }

bool SimulatedHeadset::bodyDataLost() const { return displaySeconds() < bodyDataLostUntil_; }

// Callers run this before their own work, so a scripted failure leaves their state and outputs
// untouched, yet the failed call is still counted and logged. The totals keep the name pointer
// itself, so it must outlive them, as a string literal does.
void SimulatedHeadset::enter(const char* name, double value, std::string_view text) {
  // Slots fill from the front, so the first unnamed one means the name is new and is claimed for
  // it. A new name that finds no free slot is not counted.
  for (Total& total : totals_) {
    if (total.name == nullptr) total.name = name;
    // Comparing pointers first spares the strcmp when the same literal comes in again.
    if (total.name == name || std::strcmp(total.name, name) == 0) {
      ++total.count;
      break;
    }
  }
  Call& entry = log_[logNext_];
  entry.name = name;
  entry.value = value;
  // Longer text is cut to leave room for the terminator, which also hides leftovers from the entry
  // being overwritten.
  const std::size_t n = std::min(text.size(), sizeof entry.text - 1);
  for (std::size_t i = 0; i < n; ++i) entry.text[i] = text[i];
  entry.text[n] = '\0';
  // The log is a ring: once it is full, the oldest entry is overwritten and logSize_ stays at the
  // capacity.
  logNext_ = (logNext_ + 1) % log_.size();
  logSize_ = std::min(logSize_ + 1, log_.size());

  if (failures_.empty()) return;
  auto it = failures_.find(std::string_view(name));
  if (it == failures_.end()) return;
  // With a count of 2, the first call lowers it to 1 and throws, the second removes the entry and
  // throws, and the third succeeds.
  if (--it->second <= 0) failures_.erase(it);
  throw std::runtime_error(fmt::format("simulated failure of {}", name));
}

std::vector<SimulatedHeadset::Call> SimulatedHeadset::calls() const {
  std::vector<Call> out;
  out.reserve(logSize_);
  // Index of the oldest entry. The size is added before subtracting because the values are
  // unsigned: with 4 slots, all filled, and logNext_ at 1, 1 - 4 would wrap, while (1 + 4 - 4) % 4
  // gives 1.
  const std::size_t first = (logNext_ + log_.size() - logSize_) % log_.size();
  for (std::size_t i = 0; i < logSize_; ++i) out.push_back(log_[(first + i) % log_.size()]);
  return out;
}

// Counts only what the ring still holds; callTotal also includes calls that have since been
// overwritten.
int SimulatedHeadset::callCount(std::string_view name) const {
  int n = 0;
  for (const Call& c : calls())
    if (name == c.name) ++n;
  return n;
}

std::int64_t SimulatedHeadset::callTotal(std::string_view name) const {
  for (const Total& total : totals_)
    if (total.name != nullptr && name == total.name) return total.count;
  return 0;
}

// Old entries stay in memory but are out of reach with logSize_ at 0. Scripted failures are kept.
void SimulatedHeadset::clearCalls() {
  logNext_ = 0;
  logSize_ = 0;
  totals_ = {};
}

// ---- the moving poses

hxr::Posef SimulatedHeadset::headPoseAt(double s) {
  hxr::Posef p;
  // The head circles with a radius of 0.05 about once every 12.6 seconds while bobbing by 0.01. At
  // s = 0 it is at (0, 1.6, 0.05) with no turn.
  p.position = {f(0.05 * std::sin(0.5 * s)), f(1.6 + 0.01 * std::sin(1.3 * s)), f(0.05 * std::cos(0.5 * s))};
  p.orientation = yaw(15.0 * std::sin(0.4 * s));
  return p;
}

// The sign mirrors the two sides and the phase keeps them from moving in step. Side 0 at s = 0 is
// at (-0.2, 1.1, -0.28), turned by -10 degrees.
SimulatedHeadset::ControllerPin SimulatedHeadset::controllerPoseAt(int side, double s) {
  const double sign = side == 0 ? -1.0 : 1.0;
  const double phase = side == 0 ? 0.0 : 1.7;
  ControllerPin pin;
  pin.position = {f(sign * 0.2 + 0.03 * std::sin(0.8 * s + phase)), f(1.1 + 0.04 * std::sin(0.6 * s + phase)),
                  f(-0.3 + 0.02 * std::cos(0.7 * s + phase))};
  const hxr::Quatf q = yaw(sign * 10.0 + 20.0 * std::sin(0.5 * s + phase));
  pin.rotation = {q.x, q.y, q.z, q.w};
  return pin;
}

std::array<XrFeatureValue, 7> SimulatedHeadset::featuresAt(int side, double s) {
  const double phase = side == 0 ? 0.0 : 0.9;
  std::array<XrFeatureValue, 7> v{};
  v[static_cast<int>(XrFeature::Primary2DAxis)].x = f(std::sin(0.9 * s + phase));
  v[static_cast<int>(XrFeature::Primary2DAxis)].y = f(0.5 * std::cos(0.7 * s + phase));
  // fmod makes a repeating press: side 0 holds this for the first 0.5 of every 4 seconds. The
  // other buttons work alike with their own periods.
  v[static_cast<int>(XrFeature::Primary2DAxisClick)].pressed = std::fmod(s + phase, 4.0) < 0.5;
  // Scales the sine from -1..1 to the 0..1 range of an analogue control.
  v[static_cast<int>(XrFeature::Grip)].x = f(0.5 + 0.5 * std::sin(0.3 * s + phase));
  v[static_cast<int>(XrFeature::Trigger)].x = f(0.5 + 0.5 * std::sin(1.1 * s + phase));
  v[static_cast<int>(XrFeature::PrimaryButton)].pressed = std::fmod(s + phase, 2.0) < 1.0;
  v[static_cast<int>(XrFeature::SecondaryButton)].pressed = std::fmod(s + phase, 3.0) < 1.0;
  v[static_cast<int>(XrFeature::MenuButton)].pressed = std::fmod(s + phase, 10.0) < 0.2;
  for (auto& value : v) value.x = std::isfinite(value.x) ? value.x : 0.0f;
  return v;
}

hxr::Posef SimulatedHeadset::handJointAt(int side, int joint, double s) {
  // Palm 0, wrist 1, then five fingers of four or five joints reaching forward from the wrist.
  const double sign = side == 0 ? -1.0 : 1.0;
  // Joints 2 to 5 form finger 0, which has four joints; each later finger has five. Joint 13 gives
  // finger 1 + 7 / 5 = 2 and along 7 % 5 = 2, the third joint of that finger.
  const int finger = joint < 2 ? -1 : (joint < 6 ? 0 : 1 + (joint - 6) / 5);
  const int along = joint < 2 ? 0 : (joint < 6 ? joint - 2 : (joint - 6) % 5);
  const double curl = 0.5 + 0.5 * std::sin(0.6 * s + side);
  hxr::Posef p;
  const double baseX = sign * 0.2 + 0.02 * std::sin(0.4 * s);
  // Finger 2 is the centre line and the others fan out by 0.02 each, mirrored between the hands.
  // Palm and wrist get no offset.
  p.position.x = f(baseX + sign * 0.02 * (finger < 0 ? 0 : finger - 2));
  p.position.y = f(1.2 + (joint == 1 ? -0.03 : 0.0) - 0.008 * along * curl);
  // Curling shortens the reach by up to 40 percent: for along = 4, z is -0.4 when straight and
  // -0.36 when fully curled.
  p.position.z = f(-0.3 - 0.025 * along * (1.0 - 0.4 * curl));
  p.orientation = yaw(sign * 5.0 * finger + 30.0 * curl);
  return p;
}

hxr::BodyTrackerTransPose SimulatedHeadset::bodyJointAt(int role, double s) {
  hxr::BodyTrackerTransPose p;
  // The modulo keeps the lookup inside the table, so role 24 rests where role 0 does.
  const auto& rest = kBodyRest[static_cast<std::size_t>(role) % kBodyRest.size()];
  const double sway = 0.04 * std::sin(0.3 * s);
  // Only joints resting above 1.0 rise and fall, so the pelvis and legs keep their height while
  // the upper spine and head move.
  const double lift = rest[1] > 1.0 ? 0.01 * std::sin(0.9 * s) : 0.0;
  p.PosX = rest[0] + sway;
  p.PosY = rest[1] + lift;
  p.PosZ = rest[2] + 0.02 * std::cos(0.3 * s);
  const double half = (8.0 * std::sin(0.25 * s)) * 3.14159265358979323846 / 360.0;
  p.RotQx = 0;
  p.RotQy = std::sin(half);
  p.RotQz = 0;
  p.RotQw = std::cos(half);
  // The timestamp is in microseconds: s = 2.5 gives 2500000.
  p.TimeStamp = static_cast<std::int64_t>(s * 1e6);
  return p;
}

hxr::TrackerPose SimulatedHeadset::trackerPoseAt(int index, double s) {
  hxr::TrackerPose p;
  // Trackers stand in rows of four, each row 0.3 higher. Index 5 is second in the second row, at x
  // = -0.05 and y around 0.5; the index also shifts the phase so they do not move together.
  p.x = 0.1 * (index % 4) - 0.15;
  p.y = 0.2 + 0.3 * (index / 4) + 0.01 * std::sin(s + index);
  p.z = 0.05 * std::sin(0.5 * s + index);
  const double half = (20.0 * std::sin(0.3 * s + index)) * 3.14159265358979323846 / 360.0;
  p.rx = 0;
  p.ry = std::sin(half);
  p.rz = 0;
  p.rw = std::cos(half);
  return p;
}

// ---- HeadsetBackend

double SimulatedHeadset::predictedDisplayTime() {
  enter("GetPredictedDisplayTime");
  // The result is in milliseconds, so a pin must be too; it is returned without the prediction
  // added. At 10 display seconds the computed value is 10016.
  if (pinnedDisplayTime) return *pinnedDisplayTime;
  // One frame of prediction ahead of the clock.
  return displaySeconds() * 1000.0 + 16.0;
}

std::vector<hxr::TrackerDevice> SimulatedHeadset::trackerDevices() {
  enter("GetTrackerDevices");
  return trackers;
}

hxr::TrackerPose SimulatedHeadset::trackerPose(const std::string& serial, std::int64_t predictTimeMs) {
  enter("GetTrackerPose", static_cast<double>(predictTimeMs), serial);
  // Pins are looked up before the list, so a pinned serial answers even when no such tracker is
  // listed. An unknown serial without a pin gets a default pose, and the connection state plays no
  // part here.
  if (auto it = pinnedTrackerPoses.find(serial); it != pinnedTrackerPoses.end()) return it->second;
  for (std::size_t i = 0; i < trackers.size(); ++i)
    if (trackers[i].sn == serial) return trackerPoseAt(static_cast<int>(i), static_cast<double>(predictTimeMs) / 1000.0);
  return hxr::TrackerPose{};
}

RGBCameraParamsNew SimulatedHeadset::cameraParametersNew(int width, int height) {
  // Packs both sizes into the one logged number: 2048 by 1536 becomes 204801536. The size does not
  // affect the parameters returned.
  enter("GetCameraParametersNewEx", static_cast<double>(width) * 100000.0 + height);
  return cameraParams;
}

int SimulatedHeadset::predictedMainSensorState(hxr::SensorState& state, int& frameIndex) {
  enter("GetPredictedMainSensorStateNew");
  state.pose = pinnedHead ? *pinnedHead : headPoseAt(displaySeconds());
  state.poseStatus = 1;
  // Advances once per successful query; a call made to fail throws before reaching this.
  frameIndex = ++frameIndex_;
  return 0;
}

// predictTime is divided down from microseconds, so 2000000 means s = 2. A disconnected controller
// yields the default position even when a pose is pinned.
engine::Vector3 SimulatedHeadset::controllerPredictPosition(hxr::ControllerDevice controller, double predictTime) {
  enter("GetControllerPredictPosition", predictTime);
  const int side = controller == hxr::ControllerDevice::LeftController ? 0 : 1;
  if (!controllerConnected[side]) return {};
  if (pinnedController[side]) return pinnedController[side]->position;
  return controllerPoseAt(side, predictTime / 1e6).position;
}

// Takes the same steps as the position query, so equal times give two halves of one pose.
// Disconnected means the identity, which is still a valid rotation.
engine::Quaternion SimulatedHeadset::controllerPredictRotation(hxr::ControllerDevice controller, double predictTime) {
  enter("GetControllerPredictRotation", predictTime);
  const int side = controller == hxr::ControllerDevice::LeftController ? 0 : 1;
  if (!controllerConnected[side]) return engine::Quaternion::identity();
  if (pinnedController[side]) return pinnedController[side]->rotation;
  return controllerPoseAt(side, predictTime / 1e6).rotation;
}

hxr::ControllerDeviceType SimulatedHeadset::controllerDeviceType() {
  enter("GetControllerDeviceType");
  return deviceType;
}

bool SimulatedHeadset::readFeature(XrNode node, XrFeature feature, XrFeatureValue& value) {
  enter("TryGetFeatureValue", static_cast<double>(static_cast<int>(node) * 10 + static_cast<int>(feature)));
  const int side = node == XrNode::LeftHand ? 0 : 1;
  const auto index = static_cast<std::size_t>(feature);
  // This check must precede the array lookups below, which have room for seven features. On false,
  // value is left as the caller had it.
  if (index >= 7 || !controllerConnected[side]) return false;
  // An override of a single feature beats the pinned set, which in turn beats the computed motion.
  if (featureOverrides[side][index]) {
    value = *featureOverrides[side][index];
    return true;
  }
  value = pinnedFeatures[side] ? (*pinnedFeatures[side])[index] : featuresAt(side, displaySeconds())[index];
  return true;
}

bool SimulatedHeadset::focusState() {
  enter("Hxr_GetFocusState");
  return focus;
}

hxr::ActiveInputDevice SimulatedHeadset::activeInputDevice() {
  enter("GetActiveInputDevice");
  return activeInput;
}

bool SimulatedHeadset::jointLocations(hxr::HandType hand, hxr::HandJointLocations& locations) {
  const int side = hand == hxr::HandType::HandLeft ? 0 : 1;
  enter("GetJointLocations", side);
  const HandScript& script = hands[side];
  if (!script.succeeds) return false;
  const double s = displaySeconds();
  // The scripted length is capped at the buffer's size. jointCount is passed on unchanged, so the
  // two can differ on purpose.
  const auto length = std::min<std::uint32_t>(script.jointArrayLength, kMaxHandJoints);
  // Each hand has its own buffer, so reading one hand leaves the joints last returned for the
  // other intact.
  auto& buffer = handBuffers_[side];
  for (std::uint32_t i = 0; i < length; ++i) {
    buffer[i].locationStatus = 0xF;
    // Pins cover the leading joints; those past the end of the pinned list keep moving.
    buffer[i].pose = i < pinnedHandJoints[side].size() ? pinnedHandJoints[side][i] : handJointAt(side, static_cast<int>(i), s);
    buffer[i].radius = 0.01f;
  }
  locations.isActive = script.isActive;
  locations.jointCount = script.jointCount;
  locations.handScale = script.scale;
  locations.jointLocations = length > 0 ? buffer.data() : nullptr;
  locations.jointLocationsLength = length;
  return true;
}

hxr::HandAimState SimulatedHeadset::aimAt(int side) const {
  hxr::HandAimState state;
  const bool tracked = activeInput == hxr::ActiveInputDevice::HandTrackingActive && hands[side].succeeds;
  if (tracked) {
    state.aimStatus = hxr::AimComputed | hxr::AimRayValid;
    state.aimRayPose = handJointAt(side, 0, displaySeconds());
  }
  // Applied last, so scripted status and strength also win when the hand is not tracked.
  if (aims[side].status) state.aimStatus = *aims[side].status;
  if (aims[side].strength) state.touchStrengthRay = *aims[side].strength;
  return state;
}

bool SimulatedHeadset::aimState(hxr::HandType hand, hxr::HandAimState& state) {
  const int side = hand == hxr::HandType::HandLeft ? 0 : 1;
  enter("GetAimState", side);
  state = aimAt(side);
  // The query itself succeeds even for an untracked hand; the caller has to read the status.
  return true;
}

int SimulatedHeadset::bodyTrackingSupported(bool& supported) {
  enter("GetBodyTrackingSupported");
  supported = bodyTrackingSupportedFlag;
  return 0;
}

int SimulatedHeadset::startBodyTracking(hxr::BodyJointSet jointSet, const hxr::BodyTrackingBoneLength& /*boneLength*/) {
  enter("StartBodyTracking", static_cast<double>(jointSet));
  if (!bodyTrackingSupportedFlag) return -1;
  // Only a successful start sets the flag. A failed one does not stop tracking that is already
  // running.
  if (startBodyTrackingResult == 0) bodyTrackingRunning_ = true;
  return startBodyTrackingResult;
}

int SimulatedHeadset::stopBodyTracking() {
  enter("StopBodyTracking");
  bodyTrackingRunning_ = false;
  return 0;
}

int SimulatedHeadset::bodyTrackingState(bool& isTracking, hxr::BodyTrackingStatus& status) {
  enter("GetBodyTrackingState");
  // Running alone is not enough: the scripted status must be valid as well. When stopped, the
  // scripted status is hidden behind an invalid one.
  isTracking = bodyTrackingRunning_ && bodyStatus.stateCode == hxr::BT_VALID;
  status = bodyTrackingRunning_ ? bodyStatus : hxr::BodyTrackingStatus{hxr::BT_INVALID, hxr::BT_MESSAGE_UNKNOWN};
  return 0;
}

int SimulatedHeadset::bodyTrackingData(const hxr::BodyTrackingGetDataInfo& getInfo, hxr::BodyTrackingData& data) {
  enter("GetBodyTrackingData", static_cast<double>(getInfo.displayTime));
  // Checked before the scripted result, so stopped tracking or lost data reports kNoBodyData
  // whatever bodyDataResult says.
  if (!bodyTrackingRunning_ || bodyDataLost()) return kNoBodyData;
  if (bodyDataResult != 0) return bodyDataResult;
  // Reports success with no array, so callers can be tested against a null pointer alongside a 0
  // result.
  if (bodyRoleArrayMissing) {
    data.roleDatas = nullptr;
    data.roleDataCount = 0;
    return 0;
  }
  // displayTime is in milliseconds, and 0 stands for the current display time.
  const double s = getInfo.displayTime != 0 ? static_cast<double>(getInfo.displayTime) / 1000.0 : displaySeconds();
  const auto count = std::min<std::uint32_t>(bodyRoleCount, kMaxBodyRoles);
  for (std::uint32_t i = 0; i < count; ++i) {
    bodyBuffer_[i].role = static_cast<std::int32_t>(i);
    bodyBuffer_[i].localPose = i < pinnedBody.size() ? pinnedBody[i] : bodyJointAt(static_cast<int>(i), s);
  }
  data.roleDatas = bodyBuffer_.data();
  data.roleDataCount = count;
  return 0;
}

int SimulatedHeadset::checkMotionTrackerNumber(hxr::MotionTrackerNum number) {
  enter("CheckMotionTrackerNumber", static_cast<double>(number));
  if (completeTrackerRequests) {
    std::vector<std::int64_t> ids;
    ids.reserve(trackers.size());
    for (const hxr::TrackerDevice& device : trackers) ids.push_back(device.id);
    // The count is read before ids is moved from; in the call itself the vector might already be
    // empty.
    const auto count = static_cast<std::uint32_t>(ids.size());
    raiseRequestComplete(count, std::move(ids));
  }
  return 0;
}

int SimulatedHeadset::motionTrackerLocation(std::int64_t trackerId, hxr::MotionTrackerLocation& location,
                                            bool& isValidPose) {
  enter("GetMotionTrackerLocation", static_cast<double>(trackerId));
  // Cleared first so that the exit without a match reports an invalid pose.
  isValidPose = false;
  for (std::size_t i = 0; i < trackers.size(); ++i) {
    if (trackers[i].id != trackerId || trackers[i].connectState != 1) continue;
    // The query is by id but pins are keyed by serial, so the listed device links the two.
    const auto pinned = pinnedTrackerPoses.find(trackers[i].sn);
    const hxr::TrackerPose p =
        pinned != pinnedTrackerPoses.end() ? pinned->second : trackerPoseAt(static_cast<int>(i), displaySeconds());
    location.pose.position = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    location.pose.orientation = {static_cast<float>(p.rx), static_cast<float>(p.ry), static_cast<float>(p.rz),
                                 static_cast<float>(p.rw)};
    isValidPose = true;
    return 0;
  }
  return 1;
}

int SimulatedHeadset::eyeTrackingState(bool& isTracking, hxr::EyeTrackingState& state) {
  enter("GetEyeTrackingState");
  isTracking = eyeTrackingOn;
  state.code = eyeTrackingOn ? 1 : 0;
  return 0;
}

bool SimulatedHeadset::combinedEyeGaze(engine::Vector3& direction) {
  enter("GetCombineEyeGazeVector");
  if (!eyeTrackingOn) return false;
  direction = eyeGazeDirection;
  return true;
}

int SimulatedHeadset::startMotionTrackerCalibApp() {
  enter("StartMotionTrackerCalibApp");
  return 0;
}

bool SimulatedHeadset::isControllerConnected(hxr::ControllerDevice controller) {
  enter("IsControllerConnected", static_cast<double>(controller));
  return controllerConnected[controller == hxr::ControllerDevice::LeftController ? 0 : 1];
}

std::vector<bool> SimulatedHeadset::takeFocusChanges() {
  // Only the difference since the last report counts: focus lost and regained between two calls
  // yields nothing, so the result has at most one element.
  if (focus == reportedFocus_) return {};
  reportedFocus_ = focus;
  return {focus};
}
