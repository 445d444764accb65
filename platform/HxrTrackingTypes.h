#pragma once
// The records and enumerations that the headset's XR SDK and enterprise service exchange with the
// application for tracking: head sensor state, hand joints, body tracking, enterprise motion
// trackers. Arrays that a call hands back (hand joints, body roles) belong to the service and stay
// valid until the next call of the same kind; a null array means the service returned none.
#include <cstdint>
#include <string>

namespace hxr {

struct Vector3f {
  float x = 0, y = 0, z = 0;
};

struct Quatf {
  float x = 0, y = 0, z = 0, w = 1;
};

// Orientation first, then position, as the SDK lays them out.
struct Posef {
  Quatf orientation;
  Vector3f position;
};

struct SensorState {
  Posef pose;
  std::int32_t poseStatus = 0;
};

enum class ControllerDevice : std::int32_t { LeftController = 0, RightController = 1 };

enum class HandType : std::int32_t { HandLeft = 0, HandRight = 1 };

enum class ActiveInputDevice : std::int32_t { HeadActive = 0, ControllerActive = 1, HandTrackingActive = 2 };

struct HandJointLocation {
  std::uint64_t locationStatus = 0;
  Posef pose;
  float radius = 0;
};

struct HandJointLocations {
  std::uint32_t isActive = 0;
  std::uint32_t jointCount = 0;
  float handScale = 0;
  const HandJointLocation* jointLocations = nullptr;
  std::uint32_t jointLocationsLength = 0;  // entries behind jointLocations
};

// The hand's aim: where its pointing ray is and how far its fingers have pinched.
enum HandAimStatus : std::uint64_t {
  AimComputed = 0x1,
  AimRayValid = 0x2,
  AimIndexPinching = 0x4,
  AimMiddlePinching = 0x8,
  AimRingPinching = 0x10,
  AimLittlePinching = 0x20,
  AimRayTouched = 0x200,
};

struct HandAimState {
  std::uint64_t aimStatus = 0;  // HandAimStatus bits
  Posef aimRayPose;
  float touchStrengthRay = 0;  // 0 open .. 1 fully pinched
};

enum BodyTrackingStateCode : std::int32_t { BT_INVALID = 0, BT_VALID = 1, BT_LIMITED = 2 };

enum BodyTrackingMessage : std::int32_t {
  BT_MESSAGE_UNKNOWN = 0,
  BT_MESSAGE_TRACKER_NOT_CALIBRATED = 1,
  BT_MESSAGE_TRACKER_NUM_NOT_ENOUGH = 2,
  BT_MESSAGE_TRACKER_STATE_NOT_SATISFIED = 3,
  BT_MESSAGE_TRACKER_PERSISTENT_INVISIBILITY = 4,
  BT_MESSAGE_DATA_ERROR = 5,
  BT_MESSAGE_USER_CHANGE = 6,
  BT_MESSAGE_TRACKING_POSE_ERROR = 7,
};

struct BodyTrackingStatus {
  BodyTrackingStateCode stateCode = BT_INVALID;
  BodyTrackingMessage message = BT_MESSAGE_UNKNOWN;
};

enum BodyJointSet : std::int32_t { BODY_JOINT_SET_BODY_START_WITHOUT_ARM = 1, BODY_JOINT_SET_BODY_FULL_START = 2 };

// The eleven bone lengths the wearer may declare; all zero lets the service measure them.
struct BodyTrackingBoneLength {
  float headLen = 0, neckLen = 0, torsoLen = 0, hipLen = 0, upperLegLen = 0, lowerLegLen = 0, footLen = 0,
        shoulderLen = 0, upperArmLen = 0, lowerArmLen = 0, handLen = 0;
};

struct BodyTrackingGetDataInfo {
  std::int64_t displayTime = 0;  // 0: the latest data
};

struct BodyTrackerTransPose {
  std::int64_t TimeStamp = 0;
  double PosX = 0, PosY = 0, PosZ = 0;
  double RotQx = 0, RotQy = 0, RotQz = 0, RotQw = 1;
};

struct BodyTrackerRoleData {
  std::int32_t role = 0;
  BodyTrackerTransPose localPose;
};

struct BodyTrackingData {
  const BodyTrackerRoleData* roleDatas = nullptr;
  std::uint32_t roleDataCount = 0;  // entries behind roleDatas
};

enum class MotionTrackerNum : std::int32_t { NONE = 0, ONE = 1, TWO = 2, THREE = 3 };

// One motion tracker of the enterprise service's device list.
struct TrackerDevice {
  std::int64_t id = 0;
  std::string sn;
  std::int32_t connectState = 0;  // 1 = connected
};

// Where the XR SDK locates one motion tracker.
struct MotionTrackerLocation {
  Posef pose;
};

// The eye-tracking service's state; code 0 is "not running".
struct EyeTrackingState {
  std::int32_t code = 0;
};

struct TrackerPose {
  double x = 0, y = 0, z = 0;
  double rx = 0, ry = 0, rz = 0, rw = 1;
};

enum class ControllerDeviceType : std::int32_t { HEADSET_MODEL_NONE = 0, HEADSET_MODEL_T = 1, HEADSET_MODEL_U = 2 };

}  // namespace hxr
