#pragma once
// The simulated headset: the default backend of the vendor's tracking calls.
//
// Every pose is a pure function of a time: the time argument a call receives where it takes one
// (controllers: the predicted time in microseconds; trackers: milliseconds), otherwise the
// simulator's own display clock (seconds = start time + the clock function, which reads the
// engine's unscaled time by default, so frames stepped with exact deltas give exact poses). The same
// start time and the same clock readings give the same values, call for call.
//
// What a test may script: pinned values that replace the moving ones (display time, head,
// controllers and their features, hand joints, body joints, tracker poses), the active input device,
// focus, body-tracking support, start result and state, a span without body data, the joint and role
// counts (also above capacity, or a missing role array), the tracker list, the tracker events, and
// calls that fail (they throw, as a failing SDK call raises). Every call is written into a call log of
// fixed capacity (the oldest entries give way) and counted in a table of totals that never gives way,
// so logging allocates nothing once the simulator is built and long runs still count every call.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HeadsetBackend.h"

class SimulatedHeadset final : public HeadsetBackend {
 public:
  // Seconds on the display clock when the clock function reads 0: a headset up for some hours.
  static constexpr double kDefaultStartSeconds = 8123.0;
  static constexpr std::size_t kCallLogCapacity = 8192;
  static constexpr std::size_t kMaxHandJoints = 64;
  static constexpr std::size_t kMaxBodyRoles = 64;
  static constexpr std::size_t kMaxTrackers = 12;
  // What GetBodyTrackingData returns while body data are lost (and while body tracking is stopped).
  static constexpr int kNoBodyData = 1;

  explicit SimulatedHeadset(double startSeconds = kDefaultStartSeconds);

  // Where the display clock stands when its clock function reads 0. Two runs with the same start
  // time whose clock functions read the same give the same poses.
  void setStartSeconds(double seconds) { startSeconds_ = seconds; }
  double startSeconds() const { return startSeconds_; }

  // The clock, in seconds since the start time; null goes back to the engine's unscaled time.
  void setClock(std::function<double()> secondsSinceStart);
  // The display clock now, in seconds.
  double displaySeconds() const;

  // ---- scriptable state (defaults: a headset held with both controllers, body tracking supported
  // and valid, three connected trackers)
  hxr::ActiveInputDevice activeInput = hxr::ActiveInputDevice::ControllerActive;
  bool focus = true;
  hxr::ControllerDeviceType deviceType = hxr::ControllerDeviceType::HEADSET_MODEL_U;
  bool bodyTrackingSupportedFlag = true;
  int startBodyTrackingResult = 0;
  // The state while body tracking runs; while it is stopped the state reads BT_INVALID.
  hxr::BodyTrackingStatus bodyStatus{hxr::BT_VALID, hxr::BT_MESSAGE_UNKNOWN};
  int bodyDataResult = 0;
  std::uint32_t bodyRoleCount = 24;  // at most kMaxBodyRoles
  bool bodyRoleArrayMissing = false;

  // Body data stop arriving, as when the worn trackers go out of sight: GetBodyTrackingData returns
  // kNoBodyData while the state reads as scripted, so a restart succeeds but brings nothing until the
  // span ends. The span runs `seconds` on the display clock from now, or, without a length, until
  // restoreBodyData(). Starting or stopping body tracking does not end it.
  void loseBodyData(std::optional<double> seconds = std::nullopt);
  void restoreBodyData();
  bool bodyDataLost() const;
  // When the span ends on the display clock (infinity: until restored); meaningful while lost.
  double bodyDataLostUntil() const { return bodyDataLostUntil_; }

  struct HandScript {
    bool succeeds = true;
    std::uint32_t isActive = 1;
    std::uint32_t jointCount = 26;         // the count the service reports
    std::uint32_t jointArrayLength = 26;   // the entries it hands back, at most kMaxHandJoints
    float scale = 1.0f;
  };
  std::array<HandScript, 2> hands{};

  // A controller that is switched off (or out of batteries): its features cannot be read and its
  // predicted pose is the origin with no rotation, as the SDK reports for a missing controller.
  std::array<bool, 2> controllerConnected{true, true};
  // Single features held at a value, over the moving or pinned ones (index: XrFeature).
  std::array<std::array<std::optional<XrFeatureValue>, 7>, 2> featureOverrides{};

  // The hands' aim. Unscripted, a hand reads as computed with a valid ray and no pinch while hand
  // tracking is the active input and the hand can be read, else as a zeroed state.
  struct AimScript {
    std::optional<std::uint64_t> status;  // HandAimStatus bits
    std::optional<float> strength;        // touchStrengthRay
  };
  std::array<AimScript, 2> aims{};
  // What GetAimState reports for this side now.
  hxr::HandAimState aimAt(int side) const;

  // Replaces the tracker list with `count` trackers (at most kMaxTrackers), serials "T0001"...,
  // ids 1001..., all connected.
  void setTrackerCount(int count);
  // The same, as the service reports it: a tracker that came raises a connection event (connected),
  // one that went raises one (disconnected), so that the application rereads the list.
  void changeTrackerCount(int count);
  std::vector<hxr::TrackerDevice> trackers;

  // ---- tracker events. Queued here and raised by the SDK's next per-frame step, on the main
  // thread at the start of a frame (HXR_MotionTracking::RaisePendingEvents).
  // Whether a request for trackers (CheckMotionTrackerNumber) is answered with a request-complete
  // event listing the ids of the tracker list as it is at the request.
  bool completeTrackerRequests = true;
  void raiseRequestComplete(std::uint32_t trackerCount, std::vector<std::int64_t> trackerIds);
  void raiseTrackerConnection(std::int64_t trackerId, std::int32_t state);
  void raiseTrackerPowerKey(std::int64_t trackerId, bool pressed);
  // Sets the connect state of every listed tracker with this id, then raises its connection event.
  void setTrackerConnectState(std::int64_t trackerId, std::int32_t state);
  std::size_t pendingTrackerEvents() const { return trackerEvents_.size(); }

  // ---- eye tracking (off by default) and its combined gaze direction.
  bool eyeTrackingOn = false;
  engine::Vector3 eyeGazeDirection{0, 0, 1};

  // ---- pinned values (unset: the moving ones)
  std::optional<double> pinnedDisplayTime;  // milliseconds
  std::optional<hxr::Posef> pinnedHead;
  struct ControllerPin {
    engine::Vector3 position;
    engine::Quaternion rotation;
  };
  std::array<std::optional<ControllerPin>, 2> pinnedController;
  std::array<std::optional<std::array<XrFeatureValue, 7>>, 2> pinnedFeatures;
  // Joint i of hand h takes pinnedHandJoints[h][i] where present.
  std::array<std::vector<hxr::Posef>, 2> pinnedHandJoints;
  std::vector<hxr::BodyTrackerTransPose> pinnedBody;  // role i takes pinnedBody[i] where present
  std::map<std::string, hxr::TrackerPose, std::less<>> pinnedTrackerPoses;
  RGBCameraParamsNew cameraParams;

  // The vendor names of the calls the simulator answers, as the call log and failCall name them.
  static constexpr std::array<std::string_view, 23> kCallNames = {
      "GetPredictedDisplayTime", "GetTrackerDevices", "GetTrackerPose", "GetCameraParametersNewEx",
      "GetPredictedMainSensorStateNew", "GetControllerPredictPosition", "GetControllerPredictRotation",
      "GetControllerDeviceType", "TryGetFeatureValue", "Hxr_GetFocusState", "GetActiveInputDevice",
      "GetJointLocations", "GetAimState", "GetBodyTrackingSupported", "StartBodyTracking", "StopBodyTracking",
      "GetBodyTrackingState", "GetBodyTrackingData", "CheckMotionTrackerNumber", "StartMotionTrackerCalibApp",
      "GetMotionTrackerLocation", "GetEyeTrackingState", "GetCombineEyeGazeVector"};

  // ---- failures: the next `times` calls of `call` (its vendor name) throw std::runtime_error.
  void failCall(std::string_view call, int times = 1);
  // The calls still scripted to fail, with how many more times.
  const std::map<std::string, int, std::less<>>& pendingFailures() const { return failures_; }

  // ---- the call log
  struct Call {
    const char* name = "";
    double value = 0;      // the call's time or number argument, if any
    char text[24] = {};    // its text argument (a serial), cut to fit
  };
  std::vector<Call> calls() const;
  // The calls of this name still in the log.
  int callCount(std::string_view name) const;
  // Every call of this name since the simulator was built or the log last cleared.
  std::int64_t callTotal(std::string_view name) const;
  void clearCalls();
  bool bodyTrackingRunning() const { return bodyTrackingRunning_; }

  // ---- HeadsetBackend
  double predictedDisplayTime() override;
  std::vector<hxr::TrackerDevice> trackerDevices() override;
  hxr::TrackerPose trackerPose(const std::string& serial, std::int64_t predictTimeMs) override;
  RGBCameraParamsNew cameraParametersNew(int width, int height) override;
  int predictedMainSensorState(hxr::SensorState& state, int& frameIndex) override;
  engine::Vector3 controllerPredictPosition(hxr::ControllerDevice controller, double predictTime) override;
  engine::Quaternion controllerPredictRotation(hxr::ControllerDevice controller, double predictTime) override;
  hxr::ControllerDeviceType controllerDeviceType() override;
  bool readFeature(XrNode node, XrFeature feature, XrFeatureValue& value) override;
  bool focusState() override;
  hxr::ActiveInputDevice activeInputDevice() override;
  bool jointLocations(hxr::HandType hand, hxr::HandJointLocations& locations) override;
  bool aimState(hxr::HandType hand, hxr::HandAimState& state) override;
  int bodyTrackingSupported(bool& supported) override;
  int startBodyTracking(hxr::BodyJointSet jointSet, const hxr::BodyTrackingBoneLength& boneLength) override;
  int stopBodyTracking() override;
  int bodyTrackingState(bool& isTracking, hxr::BodyTrackingStatus& status) override;
  int bodyTrackingData(const hxr::BodyTrackingGetDataInfo& getInfo, hxr::BodyTrackingData& data) override;
  int checkMotionTrackerNumber(hxr::MotionTrackerNum number) override;
  int startMotionTrackerCalibApp() override;
  std::vector<hxr::MotionTrackerEvent> takeMotionTrackerEvents() override;
  // A listed, connected tracker is located at its pose (result 0); any other id gives 1.
  int motionTrackerLocation(std::int64_t trackerId, hxr::MotionTrackerLocation& location, bool& isValidPose) override;
  int eyeTrackingState(bool& isTracking, hxr::EyeTrackingState& state) override;
  bool combinedEyeGaze(engine::Vector3& direction) override;
  bool isControllerConnected(hxr::ControllerDevice controller) override;
  // A change of `focus` since the last call is reported as one focus event, raised at the start
  // of the next frame, however it was set.
  std::vector<bool> takeFocusChanges() override;

  // The moving poses, as pure functions of seconds on the display clock (vendor axes).
  static hxr::Posef headPoseAt(double seconds);
  static ControllerPin controllerPoseAt(int side, double seconds);
  static std::array<XrFeatureValue, 7> featuresAt(int side, double seconds);
  static hxr::Posef handJointAt(int side, int joint, double seconds);
  static hxr::BodyTrackerTransPose bodyJointAt(int role, double seconds);
  static hxr::TrackerPose trackerPoseAt(int index, double seconds);

 private:
  // Logs the call, then throws when a failure is scripted for it.
  void enter(const char* name, double value = 0, std::string_view text = {});

  double startSeconds_;
  std::function<double()> clock_;
  bool bodyTrackingRunning_ = false;
  int frameIndex_ = 0;
  std::map<std::string, int, std::less<>> failures_;
  std::vector<Call> log_;
  std::size_t logNext_ = 0;
  std::size_t logSize_ = 0;
  // One entry per vendor call name (there are fewer than this many); names are the literals of enter().
  struct Total {
    const char* name = nullptr;
    std::int64_t count = 0;
  };
  std::array<Total, 48> totals_{};
  double bodyDataLostUntil_ = -1.0;
  std::array<std::array<hxr::HandJointLocation, kMaxHandJoints>, 2> handBuffers_{};
  std::array<hxr::BodyTrackerRoleData, kMaxBodyRoles> bodyBuffer_{};
  std::vector<hxr::MotionTrackerEvent> trackerEvents_;
  bool reportedFocus_ = true;
};
