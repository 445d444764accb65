#pragma once
// The enterprise service's native plug-in: the colour cameras' extrinsics one camera at a time.
#include <vector>

class HXR_EnterprisePlugin {
 public:
  // The 4x4 extrinsic matrix of camera 0 (left) or 1 (right), row by row; empty for another index.
  static std::vector<double> GetCameraExtrinsics(int camera);
};
