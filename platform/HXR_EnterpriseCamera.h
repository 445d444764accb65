#pragma once
// The colour-camera side of the vendor's enterprise service, and the service's initialisation and
// binding. These calls join the tracking calls (HXR_EnterpriseTracking.h) in the HXR_Enterprise
// namespace, so every call site reads HXR_Enterprise::Call(...). Each forwards to the installed
// CameraBackend.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.h"
#include "platform/HxrCameraTypes.h"

namespace HXR_Enterprise {

int InitEnterpriseService(bool cameraMode);
// The outcome arrives later on the main thread.
void BindEnterpriseService(std::function<void(bool)> callback);

void ConfigureEx(const CameraSettings& settings);
// The outcome arrives on the camera service's thread. `options` may be null (none).
void OpenCameraAsyncEx(std::function<void(bool)> callback, const CameraSettings* options = nullptr);
std::vector<double> GetCameraIntrinsicsEx(int width, int height, double outputFovHorizontal, double outputFovVertical);
int GetCameraExtrinsicsEx(engine::Matrix4x4& leftExtrinsics, engine::Matrix4x4& rightExtrinsics);
// From now on the service writes each frame (width x height x 4 bytes, RGBA) into `buffer`, then
// calls `callback`. A null buffer withdraws the registration.
bool SetCameraFrameBufferEx(int width, int height, std::uint8_t* buffer, FrameCallback callback);
int StartGetImageDataEx(HXRCaptureRenderMode mode, int width, int height);
int CloseCameraEx();
int StartPreviewEx(AndroidSurface surface, HXRCaptureRenderMode mode);

}  // namespace HXR_Enterprise
