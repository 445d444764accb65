/*
 * Fetches both cameras' matrices in one call and flattens the chosen one, so that element (r, c)
 * lands at index r * 4 + c, for example (1, 3) at 7.
 */
#include "platform/HXR_EnterprisePlugin.h"

#include "platform/HXR_EnterpriseCamera.h"

std::vector<double> HXR_EnterprisePlugin::GetCameraExtrinsics(int camera) {
  if (camera != 0 && camera != 1) return {};
  engine::Matrix4x4 left = engine::Matrix4x4::identity();
  engine::Matrix4x4 right = engine::Matrix4x4::identity();
  HXR_Enterprise::GetCameraExtrinsicsEx(left, right);
  const engine::Matrix4x4& m = camera == 0 ? left : right;
  std::vector<double> numbers;
  numbers.reserve(16);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) numbers.push_back(m(r, c));
  return numbers;
}
