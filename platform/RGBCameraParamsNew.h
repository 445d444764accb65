#pragma once
// The colour camera's calibration as the enterprise service reports it for a capture size: the
// intrinsics, then the left and the right camera's position and rotation in the head's frame.
#include "engine/Math.h"

struct RGBCameraParamsNew {
  double fx = 0, fy = 0, cx = 0, cy = 0;
  engine::Vector3 l_pos{0, 0, 0};
  engine::Quaternion l_rot{0, 0, 0, 1};
  engine::Vector3 r_pos{0, 0, 0};
  engine::Quaternion r_rot{0, 0, 0, 1};
};
