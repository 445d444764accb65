#pragma once
// The simulated colour camera of the enterprise service: the default CameraBackend.
//
// A service thread of its own completes open requests (after `openLatency`, with `openResult`) and,
// while the camera is open and delivery has been started, writes a CameraTestPattern frame into the
// registered buffer and then calls the frame callback, `frameRate` times a second (30 by default).
// With a frame rate of 0 it delivers only the frames asked for with deliverFrames, as fast as the
// callback returns. Frame numbers count every delivered frame since the camera was made.
//
// Opens may repeat (the application opens the camera twice at start-up); a close keeps the buffer
// registration, so after a reopen StartGetImageDataEx alone restarts delivery. With
// "write-camera-params-data" = "1" configured, every open request writes the calibration to
// "/sdcard/Documents/camera_params.json" on the storage root.
//
// Service binding completes on the main thread at the next frame. Every call is logged (its name
// and arguments as text) for tests to read.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/CameraBackend.h"

class SimulatedCamera final : public CameraBackend {
 public:
  SimulatedCamera();
  ~SimulatedCamera() override;
  SimulatedCamera(const SimulatedCamera&) = delete;
  SimulatedCamera& operator=(const SimulatedCamera&) = delete;

  // ---- settings
  void setFrameRate(double framesPerSecond);
  void setOpenResult(bool succeeds);
  void setBindResult(bool succeeds);
  void setOpenLatency(std::chrono::milliseconds latency);
  // With frame rate 0: deliver `count` more frames while delivery runs.
  void deliverFrames(int count);

  // ---- what happened
  std::uint64_t framesDelivered() const;
  // Waits until at least `count` frames have been delivered in all; false on timeout.
  bool waitForFrames(std::uint64_t count, std::chrono::milliseconds timeout) const;
  // Waits until no open request is pending; false on timeout.
  bool waitForOpens(std::chrono::milliseconds timeout) const;
  bool isOpen() const;
  double frameRate() const;
  bool openResult() const;
  bool isDelivering() const;
  std::string configuration(const std::string& key) const;
  std::vector<std::string> calls() const;
  int callCount(std::string_view name) const;
  void clearCalls();

  // ---- CameraBackend
  int initService(bool cameraMode) override;
  void bindService(std::function<void(bool)> callback) override;
  void configure(const CameraSettings& settings) override;
  void openAsync(std::function<void(bool)> callback, const CameraSettings* options) override;
  std::vector<double> intrinsics(int width, int height, double fovHorizontal, double fovVertical) override;
  int extrinsics(engine::Matrix4x4& left, engine::Matrix4x4& right) override;
  bool setFrameBuffer(int width, int height, std::uint8_t* buffer, FrameCallback callback) override;
  int startImageData(HXRCaptureRenderMode mode, int width, int height) override;
  int close() override;
  int startPreview(AndroidSurface surface, HXRCaptureRenderMode mode) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct PendingOpen {
    std::function<void(bool)> callback;
    Clock::time_point due;
  };

  void serviceLoop();
  void deliverOne(std::unique_lock<std::mutex>& lock);
  void log(std::string call);
  bool onServiceThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  void writeParameterFile(int width, int height);

  // Lock order: deliveryMutex_ before mutex_. deliveryMutex_ is held while a frame is drawn and
  // its callback runs; the buffer and the callback are read and changed only under it.
  std::mutex deliveryMutex_;
  std::uint8_t* buffer_ = nullptr;
  int bufferWidth_ = 0;
  int bufferHeight_ = 0;
  FrameCallback callback_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, std::string> config_;
  std::deque<PendingOpen> opens_;
  double frameRate_ = 30.0;
  bool openResult_ = true;
  bool bindResult_ = true;
  std::chrono::milliseconds openLatency_{5};
  bool open_ = false;
  bool delivering_ = false;
  HXRCaptureRenderMode mode_ = HXRCapture_RenderMode_3D;
  bool completingOpen_ = false;
  int parameterWidth_ = 2048;  // the size the calibration is written for: the last registered one
  int parameterHeight_ = 768;
  int deliverWidth_ = 0;
  int deliverHeight_ = 0;
  int framesRequested_ = 0;
  std::uint64_t framesDelivered_ = 0;
  Clock::time_point nextFrame_{};
  std::vector<std::string> calls_;
  bool stopping_ = false;

  std::thread thread_;
};
