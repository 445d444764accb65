/*
 * Passes each service and camera call to whichever backend CameraBackend::current() returns at
 * that moment, and keeps no state of its own. Because the lookup is repeated on each call, a
 * backend swapped in between opening and closing receives the close in place of the one that was
 * opened; swap before the set-up or after the close.
 */
#include "platform/HXR_EnterpriseCamera.h"

#include "platform/CameraBackend.h"

namespace HXR_Enterprise {

int InitEnterpriseService(bool cameraMode) { return CameraBackend::current().initService(cameraMode); }

void BindEnterpriseService(std::function<void(bool)> callback) {
  // Moved, as the by-value parameter has no further use here and a copy could allocate.
  CameraBackend::current().bindService(std::move(callback));
}

void ConfigureEx(const CameraSettings& settings) { CameraBackend::current().configure(settings); }

void OpenCameraAsyncEx(std::function<void(bool)> callback, const CameraSettings* options) {
  CameraBackend::current().openAsync(std::move(callback), options);
}

std::vector<double> GetCameraIntrinsicsEx(int width, int height, double outputFovHorizontal, double outputFovVertical) {
  return CameraBackend::current().intrinsics(width, height, outputFovHorizontal, outputFovVertical);
}

int GetCameraExtrinsicsEx(engine::Matrix4x4& leftExtrinsics, engine::Matrix4x4& rightExtrinsics) {
  return CameraBackend::current().extrinsics(leftExtrinsics, rightExtrinsics);
}

bool SetCameraFrameBufferEx(int width, int height, std::uint8_t* buffer, FrameCallback callback) {
  return CameraBackend::current().setFrameBuffer(width, height, buffer, std::move(callback));
}

int StartGetImageDataEx(HXRCaptureRenderMode mode, int width, int height) {
  return CameraBackend::current().startImageData(mode, width, height);
}

int CloseCameraEx() { return CameraBackend::current().close(); }

int StartPreviewEx(AndroidSurface surface, HXRCaptureRenderMode mode) {
  return CameraBackend::current().startPreview(surface, mode);
}

}  // namespace HXR_Enterprise
