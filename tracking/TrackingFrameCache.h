#pragma once
// The latest sampled poses, after the sampler's axis conversion. One instance for the process
// (TrackingData::FrameCache); its arrays have fixed capacities and are overwritten in place every
// tick. Readers use only the entries below a group's count, and only while its flag is set: the
// rest holds values of earlier ticks.
#include <array>
#include <cstdint>
#include <string>

#include "engine/Math.h"

class TrackingFrameCache {
 public:
  static constexpr int kBodyCapacity = 24;
  static constexpr int kMotionCapacity = 10;
  static constexpr int kHandCapacity = 26;

  engine::Vector3 HeadPosition{0, 0, 0};
  engine::Quaternion HeadRotation{0, 0, 0, 1};
  bool HeadValid = false;

  std::array<engine::Vector3, kBodyCapacity> BodyPositions{};
  std::array<engine::Quaternion, kBodyCapacity> BodyRotations{};
  std::int32_t BodyJointCount = 0;
  bool BodyValid = false;

  std::array<std::string, kMotionCapacity> MotionSNs{};
  std::array<engine::Vector3, kMotionCapacity> MotionPositions{};
  std::array<engine::Quaternion, kMotionCapacity> MotionRotations{};
  std::int32_t MotionJointCount = 0;
  bool MotionValid = false;

  engine::Vector3 LeftControllerPosition{0, 0, 0};
  engine::Quaternion LeftControllerRotation{0, 0, 0, 1};
  engine::Vector3 RightControllerPosition{0, 0, 0};
  engine::Quaternion RightControllerRotation{0, 0, 0, 1};
  bool ControllerValid = false;  // one flag for both

  std::array<engine::Vector3, kHandCapacity> LeftHandPositions{};
  std::array<engine::Quaternion, kHandCapacity> LeftHandRotations{};
  std::int32_t LeftHandJointCount = 0;
  bool LeftHandValid = false;

  std::array<engine::Vector3, kHandCapacity> RightHandPositions{};
  std::array<engine::Quaternion, kHandCapacity> RightHandRotations{};
  std::int32_t RightHandJointCount = 0;
  bool RightHandValid = false;
};
