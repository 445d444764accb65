#pragma once
// What stands behind the vendor's tracking calls (XR SDK and the tracking side of the enterprise
// service). Every vendor call of HXR_System, HXR_Input, HXR_HandTracking, HXR_MotionTracking,
// HXR_Plugin, HXR_Enterprise (tracking) and the XR input devices forwards to the one installed
// backend; the default is a SimulatedHeadset made on first use. Main thread only, like the SDK.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "platform/HXR_MotionTracking.h"
#include "platform/HxrTrackingTypes.h"
#include "platform/RGBCameraParamsNew.h"

// The features of the engine's XR input device at a hand node that tracking reads.
enum class XrFeature : std::int32_t {
  Primary2DAxis = 0,
  Primary2DAxisClick = 1,
  Grip = 2,
  Trigger = 3,
  PrimaryButton = 4,
  SecondaryButton = 5,
  MenuButton = 6,
};

enum class XrNode : std::int32_t { LeftHand = 0, RightHand = 1 };

// One feature value: the 2D axis uses x and y, a 1D axis x, a button `pressed`.
struct XrFeatureValue {
  float x = 0;
  float y = 0;
  bool pressed = false;
};

namespace engine {
class Engine;
}

class HeadsetBackend {
 public:
  virtual ~HeadsetBackend() = default;

  // The backend every vendor call goes to: the installed one, else a simulated headset made on
  // first use.
  static HeadsetBackend& current();
  // Installs `backend` (not owned; null goes back to the default). Returns the one installed before.
  static HeadsetBackend* install(HeadsetBackend* backend);
  // Raises the installed backend's queued tracker and focus events at step 3 of every frame of
  // `engine` (HXR_MotionTracking::RaisePendingEvents, HXR_Plugin::RaisePendingFocusEvents). Once
  // per engine.
  static void attachToFrameLoop(engine::Engine& engine);

  // Enterprise service.
  virtual double predictedDisplayTime() = 0;
  virtual std::vector<hxr::TrackerDevice> trackerDevices() = 0;
  virtual hxr::TrackerPose trackerPose(const std::string& serial, std::int64_t predictTimeMs) = 0;
  virtual RGBCameraParamsNew cameraParametersNew(int width, int height) = 0;

  // XR SDK: head, controllers, input devices, focus.
  virtual int predictedMainSensorState(hxr::SensorState& state, int& frameIndex) = 0;
  virtual engine::Vector3 controllerPredictPosition(hxr::ControllerDevice controller, double predictTime) = 0;
  virtual engine::Quaternion controllerPredictRotation(hxr::ControllerDevice controller, double predictTime) = 0;
  virtual hxr::ControllerDeviceType controllerDeviceType() = 0;
  virtual bool readFeature(XrNode node, XrFeature feature, XrFeatureValue& value) = 0;
  virtual bool focusState() = 0;

  // Hand tracking.
  virtual hxr::ActiveInputDevice activeInputDevice() = 0;
  virtual bool jointLocations(hxr::HandType hand, hxr::HandJointLocations& locations) = 0;
  virtual bool aimState(hxr::HandType hand, hxr::HandAimState& state) = 0;

  // Body tracking and motion trackers.
  virtual int bodyTrackingSupported(bool& supported) = 0;
  virtual int startBodyTracking(hxr::BodyJointSet jointSet, const hxr::BodyTrackingBoneLength& boneLength) = 0;
  virtual int stopBodyTracking() = 0;
  virtual int bodyTrackingState(bool& isTracking, hxr::BodyTrackingStatus& status) = 0;
  virtual int bodyTrackingData(const hxr::BodyTrackingGetDataInfo& getInfo, hxr::BodyTrackingData& data) = 0;
  virtual int checkMotionTrackerNumber(hxr::MotionTrackerNum number) = 0;
  virtual int startMotionTrackerCalibApp() = 0;
  // The tracker events queued since the last call, oldest first; the queue is left empty.
  virtual std::vector<hxr::MotionTrackerEvent> takeMotionTrackerEvents() = 0;
  // 0 when the tracker with this id was located; `isValidPose` says whether its pose holds.
  virtual int motionTrackerLocation(std::int64_t trackerId, hxr::MotionTrackerLocation& location, bool& isValidPose) = 0;

  // Eye tracking.
  virtual int eyeTrackingState(bool& isTracking, hxr::EyeTrackingState& state) = 0;
  // The combined gaze direction of both eyes, in the head's space; false when there is none.
  virtual bool combinedEyeGaze(engine::Vector3& direction) = 0;

  // Pointing: the controllers' connection and the changes of input focus. The defaults stand for
  // a headset with both controllers connected and focus that never changes.
  virtual bool isControllerConnected(hxr::ControllerDevice /*controller*/) { return true; }
  // The focus changes since the last call, oldest first (true: acquired).
  virtual std::vector<bool> takeFocusChanges() { return {}; }
};
