/*
 * Opens the headset's colour camera, turns its calibration into text and hands delivered frames to
 * a video writer. Creation leads through OpenCamera to getCameraParameters half a second later,
 * which ends by calling StartGetImageData; from then on the service fills imgByte and calls
 * onCameraFrame. StartWrite and StopWrite switch recording through two shared things, the writer
 * reference under writerMutex_ and the atomic isWrite, without touching the camera. Pausing closes
 * the camera, and resuming reopens it in two steps: the open callback sets reopen, and the next
 * onFrame restarts delivery.
 */
#include "tracking/EnterpriseAPI_RGB.h"

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "platform/HXR_EnterpriseCamera.h"
#include "platform/HXR_EnterpriseTracking.h"
#include "platform/HXR_Manager.h"
#include "storage/FTPManager.h"
#include "tracking/NumberText.h"

EnterpriseAPI_RGB* EnterpriseAPI_RGB::Ins = nullptr;
// Set by the reopening callback in onPause and taken by onFrame; being static, it can be written
// even when the component that asked is gone.
std::atomic<bool> EnterpriseAPI_RGB::reopen{false};

namespace {

const char* boolText(bool value) { return value ? "True" : "False"; }

std::string generalText(double value) {
  char text[Robot::NumberText::kGeneralMax];
  return std::string(text, Robot::NumberText::writeGeneral(text, sizeof text, value, 15));
}

std::string vectorText(const engine::Vector3& v) {
  char text[Robot::NumberText::kVectorMax];
  return std::string(text, Robot::NumberText::writeVector(text, sizeof text, v.x, v.y, v.z));
}

std::string rotationText(const engine::Quaternion& q) {
  char text[Robot::NumberText::kRotationMax];
  return std::string(text, Robot::NumberText::writeRotation(text, sizeof text, q.x, q.y, q.z, q.w));
}

}  // namespace

void EnterpriseAPI_RGB::describe(engine::OperationTable<EnterpriseAPI_RGB>& ops) {
  ops.add("OpenCamera", &EnterpriseAPI_RGB::OpenCamera)
      .add("getCameraParameters", &EnterpriseAPI_RGB::getCameraParameters)
      .add("StartGetImageData", &EnterpriseAPI_RGB::StartGetImageData)
      .add("StartWrite", &EnterpriseAPI_RGB::StartWrite)
      .add("StopWrite", &EnterpriseAPI_RGB::StopWrite)
      .add("StartPreview", &EnterpriseAPI_RGB::StartPreview)
      .add("Release", &EnterpriseAPI_RGB::Release)
      .add("SetMode", &EnterpriseAPI_RGB::SetMode)
      .add("SetRawData", &EnterpriseAPI_RGB::SetRawData);
}

void EnterpriseAPI_RGB::onCreated() {
  Ins = this;
  HXR_Manager::EnableVideoSeeThrough = true;
  engine::Log::info(tag + "  Awake ");

  overlay = getComponent<HXR_CompositionLayer>();
  if (!overlay) {
    engine::Log::error("HXRLog Overlay is null!");
    overlay = &object().addComponent<HXR_CompositionLayer>();
  }

  // Each factor is widened before multiplying, so the product is not computed in int, and a
  // negative side counts as 0. The defaults give 2048 x 768 = 1,572,864 pixels, so 6,291,456
  // bytes.
  const auto pixels = static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);
  imgByte.assign(pixels * 4, 0);

  HXR_Enterprise::InitEnterpriseService(false);
  // The callbacks keep a copy of the tag: they may arrive after this component is gone.
  HXR_Enterprise::BindEnterpriseService([tagText = tag](bool success) {
    engine::Log::error(fmt::format("{0}  Output! Bind enterprise service success={1}", tagText, boolText(success)));
  });
  OpenCamera();
}

void EnterpriseAPI_RGB::OpenCamera() {
  // camera_raw_data is read only here, so a SetRawData call counts from the next OpenCamera; the
  // reopening in onPause does not configure again.
  HXR_Enterprise::ConfigureEx({{"output-camera-raw-data", camera_raw_data ? "1" : "0"},
                               {"write-camera-params-data", "1"},
                               {"video-fps", "30"}});
  const CameraSettings options{{"enable-mctf", "1"}, {"enable-eis", "0"}, {"enable-mfnr", "1"}};
  HXR_Enterprise::OpenCameraAsyncEx(
      [tagText = tag](bool result) {
        engine::Log::info(fmt::format("{0}  OpenCameraAsync ret=  {1}", tagText, boolText(result)));
      },
      &options);
  invoke("getCameraParameters", 0.5);
}

void EnterpriseAPI_RGB::getCameraParameters() {
  HXR_Enterprise::GetCameraIntrinsicsEx(width, height, static_cast<double>(outputFovHorizontal),
                                        static_cast<double>(outputFovVertical));
  engine::Matrix4x4 left = engine::Matrix4x4::identity();
  engine::Matrix4x4 right = engine::Matrix4x4::identity();
  HXR_Enterprise::GetCameraExtrinsicsEx(left, right);

  const RGBCameraParamsNew p = HXR_Enterprise::GetCameraParametersNewEx(width, height);
  // Only the horizontal values are halved: an fx of 800 becomes 400, while fy and cy are passed on
  // as delivered.
  fx = generalText(p.fx * 0.5);
  fy = generalText(p.fy);
  cx = generalText(p.cx * 0.5);
  cy = generalText(p.cy);
  l_pos = vectorText(p.l_pos);
  l_rot = rotationText(p.l_rot);
  r_pos = vectorText(p.r_pos);
  r_rot = rotationText(p.r_rot);
  StartGetImageData();
}

void EnterpriseAPI_RGB::StartGetImageData() {
  engine::Log::info(tag + " StartGetImageData ");
  if (overlay) overlay->setEnabled(false);
  // The service gets a raw pointer into imgByte and a callback holding this, so the vector must
  // not be resized while they are registered; onDestroyed withdraws both.
  HXR_Enterprise::SetCameraFrameBufferEx(width, height, imgByte.data(), [this](const Frame& frame) { onCameraFrame(frame); });
  HXR_Enterprise::StartGetImageDataEx(Mode, width, height);
  isRuning = true;
}

void EnterpriseAPI_RGB::onCameraFrame(const Frame& /*frame*/) {
  if (!isWrite.load(std::memory_order_acquire)) return;
  std::shared_ptr<OpenCVRecorder> writer;
  {
    std::lock_guard lock(writerMutex_);
    writer = openCVRecorder;
  }
  // The lock is released by now, so queueing a frame does not block the main thread on the mutex.
  if (writer) writer->EnqueueFrame(imgByte);
}

void EnterpriseAPI_RGB::StartWrite() {
  if (isWrite.load(std::memory_order_acquire)) return;
  // The previous writer goes first, so two recordings never hold two frame pools. A late frame
  // callback that still holds it keeps it alive until that callback ends; a writer still finishing
  // its file (stopped a moment ago) is waited for here.
  {
    std::shared_ptr<OpenCVRecorder> previous;
    // Declared after previous, so the lock is released first and this reference to the old writer
    // is dropped outside it.
    std::lock_guard lock(writerMutex_);
    previous = std::move(openCVRecorder);
  }
  std::string path;
  if (FTPManager::ins && !FTPManager::ins->RecordCameraFilePath.empty())
    path = engine::Paths::onStorage(FTPManager::ins->RecordCameraFilePath).string();
  auto writer = std::make_shared<OpenCVRecorder>(width, height, 30, path);
  {
    std::lock_guard lock(writerMutex_);
    openCVRecorder = std::move(writer);
  }
  isWrite.store(true, std::memory_order_release);
}

void EnterpriseAPI_RGB::StopWrite() {
  // Cleared first, so callbacks that start later skip the writer. The reference itself stays, and
  // videoWriter can still return the writer while it finishes its file.
  isWrite.store(false, std::memory_order_release);
  std::shared_ptr<OpenCVRecorder> writer = videoWriter();
  // The writer finishes the file on its own thread: the frame loop goes on meanwhile.
  if (writer) writer->ReleaseWithoutWaiting();
}

std::shared_ptr<OpenCVRecorder> EnterpriseAPI_RGB::videoWriter() const {
  std::lock_guard lock(writerMutex_);
  return openCVRecorder;
}

void EnterpriseAPI_RGB::StartPreview() {
  if (!overlay) return;
  overlay->setEnabled(true);
  HXR_Enterprise::StartPreviewEx(overlay->externalAndroidSurfaceObject, Mode);
}

void EnterpriseAPI_RGB::Release() { HXR_Enterprise::CloseCameraEx(); }

void EnterpriseAPI_RGB::SetMode(int listChoice) {
  engine::Log::info(fmt::format("{0}  SetMode ret=  {1}", tag, listChoice));
  // A number outside 0 to 3 keeps the current mode. The choice reaches the service with the next
  // StartGetImageDataEx or StartPreviewEx call.
  switch (listChoice) {
    case 0: Mode = HXRCapture_RenderMode_LEFT; break;
    case 1: Mode = HXRCapture_RenderMode_RIGHT; break;
    case 2: Mode = HXRCapture_RenderMode_3D; break;
    case 3: Mode = HXRCapture_RenderMode_Interlace; break;
    default: break;
  }
}

void EnterpriseAPI_RGB::SetRawData(int listChoice) {
  engine::Log::info(fmt::format("{0}  SetMode ret=  {1}", tag, listChoice));
  camera_raw_data = listChoice == 1;
}

void EnterpriseAPI_RGB::onFrame() {
  // The exchange takes the flag in one step, so one successful reopening restarts delivery once,
  // on the main thread. The buffer registered in StartGetImageData is not passed again.
  if (reopen.exchange(false)) HXR_Enterprise::StartGetImageDataEx(Mode, width, height);
}

void EnterpriseAPI_RGB::onPause(bool paused) {
  if (!isRuning) return;
  if (paused) {
    HXR_Enterprise::CloseCameraEx();
    return;
  }
  HXR_Enterprise::OpenCameraAsyncEx([tagText = tag](bool result) {
    engine::Log::info(fmt::format("{0}  OpenCameraAsync ret=  {1}", tagText, boolText(result)));
    reopen.store(result);
  });
}

void EnterpriseAPI_RGB::onDestroyed() {
  // The service must be done with the buffer and the callback (which reads this component) before
  // either goes: closing stops delivery, withdrawing the buffer waits for a callback in flight.
  HXR_Enterprise::CloseCameraEx();
  if (isRuning) HXR_Enterprise::SetCameraFrameBufferEx(width, height, nullptr, {});
  StopWrite();
  // Another instance may have taken Ins over in its onCreated; that one stays.
  if (Ins == this) Ins = nullptr;
}
