#pragma once
// The colour camera adapter: the one owner of the headset's colour camera. It configures and opens
// the camera through the enterprise service when it is created, reads the calibration into eight
// texts half a second later and starts frame delivery into a buffer of its own; while a video is
// being written, every delivered frame goes to the current MP4 writer.
//
// Other components read the capture size through `Ins`, the tracking recording reads the parameter
// texts (empty during the first 0.5 s) and calls StartWrite / StopWrite.
//
// Threads: everything runs on the main thread but the frame callback, which runs on the camera
// service's thread. The callback holds its own reference to the writer, so a writer replaced or
// stopped meanwhile stays alive until the callback ends; destroying the adapter closes the camera
// and withdraws the buffer, which waits for a callback in flight, before the buffer goes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "platform/HXR_CompositionLayer.h"
#include "platform/HxrCameraTypes.h"
#include "tracking/OpenCVRecorder.h"

class EnterpriseAPI_RGB : public engine::Component {
  ENGINE_COMPONENT(EnterpriseAPI_RGB)
 public:
  static EnterpriseAPI_RGB* Ins;

  std::string tag = "CaptureLib ----";
  engine::Ref<HXR_CompositionLayer> overlay;
  HXRCaptureRenderMode Mode = HXRCapture_RenderMode_3D;
  // The frame buffer the service writes into: width x height x 4 bytes (RGBA, row after row).
  // Allocated once when the component is created; it never moves while the component lives.
  std::vector<std::uint8_t> imgByte;
  int width = 2048;
  int height = 768;
  bool isRuning = false;
  bool camera_raw_data = true;
  std::string fx, fy, cx, cy;
  std::string l_pos, l_rot, r_pos, r_rot;
  // Frames go to the video writer while set. Stored after the writer, cleared before its release.
  std::atomic<bool> isWrite{false};
  float outputFovHorizontal = 76.35f;
  float outputFovVertical = 61.05f;
  static std::atomic<bool> reopen;

  static void describe(engine::OperationTable<EnterpriseAPI_RGB>& ops);

  void OpenCamera();
  void getCameraParameters();
  void StartGetImageData();
  void StartWrite();
  void StopWrite();
  void StartPreview();
  void Release();
  void SetMode(int listChoice);
  void SetRawData(int listChoice);

  // The current (or last) video writer; null before the first StartWrite.
  std::shared_ptr<OpenCVRecorder> videoWriter() const;

 protected:
  void onCreated() override;
  void onFrame() override;
  void onPause(bool paused) override;
  void onDestroyed() override;

 private:
  void onCameraFrame(const Frame& frame);

  mutable std::mutex writerMutex_;  // guards the reference itself, never held while writing
  std::shared_ptr<OpenCVRecorder> openCVRecorder;
};
