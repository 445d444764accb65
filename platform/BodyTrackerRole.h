#pragma once
// The XR SDK's body-joint roles: index i is the joint the body-tracking data carry at i, named as
// the SDK names its enumerators.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hxr {

enum class BodyTrackerRole : std::int32_t {
  Pelvis = 0,
  LEFT_HIP = 1,
  RIGHT_HIP = 2,
  SPINE1 = 3,
  LEFT_KNEE = 4,
  RIGHT_KNEE = 5,
  SPINE2 = 6,
  LEFT_ANKLE = 7,
  RIGHT_ANKLE = 8,
  SPINE3 = 9,
  LEFT_FOOT = 10,
  RIGHT_FOOT = 11,
  NECK = 12,
  LEFT_COLLAR = 13,
  RIGHT_COLLAR = 14,
  HEAD = 15,
  LEFT_SHOULDER = 16,
  RIGHT_SHOULDER = 17,
  LEFT_ELBOW = 18,
  RIGHT_ELBOW = 19,
  LEFT_WRIST = 20,
  RIGHT_WRIST = 21,
  LEFT_HAND = 22,
  RIGHT_HAND = 23,
};

inline constexpr std::array<std::string_view, 24> kBodyTrackerRoleNames{
    "Pelvis",    "LEFT_HIP",    "RIGHT_HIP",    "SPINE1",        "LEFT_KNEE",      "RIGHT_KNEE",
    "SPINE2",    "LEFT_ANKLE",  "RIGHT_ANKLE",  "SPINE3",        "LEFT_FOOT",      "RIGHT_FOOT",
    "NECK",      "LEFT_COLLAR", "RIGHT_COLLAR", "HEAD",          "LEFT_SHOULDER",  "RIGHT_SHOULDER",
    "LEFT_ELBOW", "RIGHT_ELBOW", "LEFT_WRIST",  "RIGHT_WRIST",   "LEFT_HAND",      "RIGHT_HAND"};

// The role an enumerator name stands for, exactly as written; none for any other text.
constexpr std::optional<BodyTrackerRole> BodyTrackerRoleNamed(std::string_view name) {
  for (std::size_t i = 0; i < kBodyTrackerRoleNames.size(); ++i)
    if (kBodyTrackerRoleNames[i] == name) return static_cast<BodyTrackerRole>(i);
  return std::nullopt;
}

}  // namespace hxr
