#pragma once
// What stands behind the enterprise service's own calls (initialisation, binding) and its colour
// camera calls: every HXR_Enterprise camera call forwards to the one installed backend; the
// default is a SimulatedCamera made on first use. The calls are made from the main thread; the
// backend delivers frames and open results on a thread of its own.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.h"
#include "platform/HxrCameraTypes.h"

class CameraBackend {
 public:
  virtual ~CameraBackend() = default;

  static CameraBackend& current();
  // Installs `backend` (not owned; null goes back to the default). Returns the one installed before.
  static CameraBackend* install(CameraBackend* backend);

  virtual int initService(bool cameraMode) = 0;
  // The callback receives the outcome later, on the main thread.
  virtual void bindService(std::function<void(bool)> callback) = 0;

  virtual void configure(const CameraSettings& settings) = 0;
  // The callback receives the outcome on the service's thread; `options` may be null.
  virtual void openAsync(std::function<void(bool)> callback, const CameraSettings* options) = 0;
  virtual std::vector<double> intrinsics(int width, int height, double fovHorizontal, double fovVertical) = 0;
  virtual int extrinsics(engine::Matrix4x4& left, engine::Matrix4x4& right) = 0;
  // A null buffer withdraws the registration. Returns once no frame callback is running, so the
  // previous buffer may be freed afterwards (unless called from inside a frame callback).
  virtual bool setFrameBuffer(int width, int height, std::uint8_t* buffer, FrameCallback callback) = 0;
  virtual int startImageData(HXRCaptureRenderMode mode, int width, int height) = 0;
  // Stops delivery and closes the camera; returns once no frame callback is running (unless
  // called from inside one). The buffer registration stays for the next open.
  virtual int close() = 0;
  virtual int startPreview(AndroidSurface surface, HXRCaptureRenderMode mode) = 0;
};
