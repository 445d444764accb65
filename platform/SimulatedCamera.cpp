/*
 * Imitates a headset's camera service on a thread of its own, completing opens after a set delay
 * and drawing test pictures into the caller's buffer. Public calls change state under mutex_ and
 * wake serviceLoop through changed_; the loop runs the open callbacks and deliverOne.
 * deliveryMutex_ covers the buffer and the frame callback while a frame is made, and is taken
 * first where both locks are needed. Frames flow once an open has succeeded, startImageData was
 * called and the buffer has the size asked for there.
 */
#include "platform/SimulatedCamera.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Paths.h"
#include "platform/CameraTestPattern.h"
#include "platform/HeadsetBackend.h"

namespace {

std::string settingsText(const CameraSettings& settings) {
  std::string text;
  for (const auto& [key, value] : settings) {
    if (!text.empty()) text += ',';
    text += key + '=' + value;
  }
  return text;
}

}  // namespace

// The thread uses other members at once, so thread_ must be declared after those that serviceLoop
// needs.
SimulatedCamera::SimulatedCamera() : thread_(&SimulatedCamera::serviceLoop, this) {}

SimulatedCamera::~SimulatedCamera() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that serviceLoop cannot test the flag and then sleep through the
    // wake-up. The join waits for a callback in progress; opens still queued are dropped without
    // theirs.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// ---- settings

void SimulatedCamera::setFrameRate(double framesPerSecond) {
  std::lock_guard lock(mutex_);
  // Zero or less switches to frames on request through deliverFrames. With a positive rate the
  // first frame is due at once.
  frameRate_ = framesPerSecond > 0 ? framesPerSecond : 0;
  nextFrame_ = Clock::now();
  changed_.notify_all();
}

void SimulatedCamera::setOpenResult(bool succeeds) {
  std::lock_guard lock(mutex_);
  // Read when an open completes, so it also decides opens already waiting; bindService reads its
  // result when it is called.
  openResult_ = succeeds;
}

void SimulatedCamera::setBindResult(bool succeeds) {
  std::lock_guard lock(mutex_);
  bindResult_ = succeeds;
}

void SimulatedCamera::setOpenLatency(std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  openLatency_ = latency;
}

void SimulatedCamera::deliverFrames(int count) {
  std::lock_guard lock(mutex_);
  framesRequested_ += std::max(0, count);
  changed_.notify_all();
}

// ---- what happened

std::uint64_t SimulatedCamera::framesDelivered() const {
  std::lock_guard lock(mutex_);
  return framesDelivered_;
}

bool SimulatedCamera::waitForFrames(std::uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The count is the total since construction, not a number of further frames: with 5 delivered,
  // waiting for 3 more means passing 8. False on timeout.
  return changed_.wait_for(lock, timeout, [&] { return framesDelivered_ >= count; });
}

bool SimulatedCamera::waitForOpens(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // completingOpen_ covers the time when an open has left the queue but its callback is still
  // running.
  return changed_.wait_for(lock, timeout, [&] { return opens_.empty() && !completingOpen_; });
}

double SimulatedCamera::frameRate() const {
  std::lock_guard lock(mutex_);
  return frameRate_;
}

bool SimulatedCamera::openResult() const {
  std::lock_guard lock(mutex_);
  return openResult_;
}

bool SimulatedCamera::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool SimulatedCamera::isDelivering() const {
  std::lock_guard lock(mutex_);
  return open_ && delivering_;
}

std::string SimulatedCamera::configuration(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = config_.find(key);
  return it == config_.end() ? std::string() : it->second;
}

std::vector<std::string> SimulatedCamera::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

int SimulatedCamera::callCount(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
    // The name must end at a space or at the end of the text: "ConfigureEx" finds "ConfigureEx
    // a=1", "Configure" does not.
    return c.compare(0, name.size(), name) == 0 && (c.size() == name.size() || c[name.size()] == ' ');
  }));
}

void SimulatedCamera::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Takes mutex_, which is not recursive, so callers must not hold it.
void SimulatedCamera::log(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

// ---- the service's calls

int SimulatedCamera::initService(bool cameraMode) {
  log(fmt::format("InitEnterpriseService {}", cameraMode ? "True" : "False"));
  return 0;
}

void SimulatedCamera::bindService(std::function<void(bool)> callback) {
  bool result;
  {
    std::lock_guard lock(mutex_);
    result = bindResult_;
  }
  log("BindEnterpriseService");
  if (callback) engine::postToMainThread([callback = std::move(callback), result] { callback(result); });
}

void SimulatedCamera::configure(const CameraSettings& settings) {
  log("ConfigureEx " + settingsText(settings));
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : settings) config_[key] = value;
}

void SimulatedCamera::openAsync(std::function<void(bool)> callback, const CameraSettings* options) {
  log(options ? "OpenCameraAsyncEx " + settingsText(*options) : std::string("OpenCameraAsyncEx"));
  int width, height;
  bool writeParameters;
  {
    std::lock_guard lock(mutex_);
    auto it = config_.find("write-camera-params-data");
    writeParameters = it != config_.end() && it->second == "1";
    width = parameterWidth_;
    height = parameterHeight_;
  }
  // Done before the open is queued, so the file step is over when the callback runs, and without
  // mutex_, so the disk work does not hold up the service thread.
  if (writeParameters) writeParameterFile(width, height);
  std::lock_guard lock(mutex_);
  opens_.push_back(PendingOpen{std::move(callback), Clock::now() + openLatency_});
  changed_.notify_all();
}

std::vector<double> SimulatedCamera::intrinsics(int width, int height, double fovHorizontal, double fovVertical) {
  log(fmt::format("GetCameraIntrinsicsEx {} {} {} {}", width, height, fovHorizontal, fovVertical));
  constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
  // Half the width over the tangent of half the view angle: 640 wide at 90 degrees gives 320 /
  // tan(45 degrees) = 320.
  const double fx = width / 2.0 / std::tan(fovHorizontal * kDegToRad / 2.0);
  const double fy = height / 2.0 / std::tan(fovVertical * kDegToRad / 2.0);
  return {fx, fy, width / 2.0, height / 2.0};
}

int SimulatedCamera::extrinsics(engine::Matrix4x4& left, engine::Matrix4x4& right) {
  log("GetCameraExtrinsicsEx");
  int width, height;
  {
    std::lock_guard lock(mutex_);
    width = parameterWidth_;
    height = parameterHeight_;
  }
  const RGBCameraParamsNew p = HeadsetBackend::current().cameraParametersNew(width, height);
  left = engine::Matrix4x4::trs(p.l_pos, p.l_rot, {1, 1, 1});
  right = engine::Matrix4x4::trs(p.r_pos, p.r_rot, {1, 1, 1});
  return 0;
}

bool SimulatedCamera::setFrameBuffer(int width, int height, std::uint8_t* buffer, FrameCallback callback) {
  // Changing the callback from inside it would destroy the function that is running.
  if (onServiceThread()) return false;
  // Waits for a frame in progress, so on return the old buffer is no longer drawn into. A null
  // buffer clears the callback and the size as well.
  std::lock_guard delivery(deliveryMutex_);
  buffer_ = buffer;
  bufferWidth_ = buffer ? width : 0;
  bufferHeight_ = buffer ? height : 0;
  callback_ = buffer ? std::move(callback) : FrameCallback();
  log(fmt::format("SetCameraFrameBufferEx {} {} {}", width, height, buffer ? "buffer" : "none"));
  std::lock_guard lock(mutex_);
  if (buffer && width > 0 && height > 0) {
    parameterWidth_ = width;
    parameterHeight_ = height;
  }
  return true;
}

int SimulatedCamera::startImageData(HXRCaptureRenderMode mode, int width, int height) {
  log(fmt::format("StartGetImageDataEx {} {} {}", static_cast<int>(mode), width, height));
  std::lock_guard lock(mutex_);
  if (!open_) return -1;
  mode_ = mode;
  deliverWidth_ = width;
  deliverHeight_ = height;
  delivering_ = true;
  nextFrame_ = Clock::now();
  changed_.notify_all();
  return 0;
}

int SimulatedCamera::close() {
  log("CloseCameraEx");
  {
    // The flags fall first, so a delivery that has not begun gives up at its test in deliverOne,
    // and the wait below covers just one already running. This lock must end before that wait,
    // because deliverOne takes mutex_ while holding deliveryMutex_. A close from a callback skips
    // the wait, as its own thread may hold deliveryMutex_.
    std::lock_guard lock(mutex_);
    open_ = false;
    delivering_ = false;
    changed_.notify_all();
  }
  // A frame callback that is running ends before the caller may free its buffer.
  if (!onServiceThread()) std::lock_guard delivery(deliveryMutex_);
  return 0;
}

int SimulatedCamera::startPreview(AndroidSurface surface, HXRCaptureRenderMode mode) {
  log(fmt::format("StartPreviewEx {} {}", surface, static_cast<int>(mode)));
  return 0;
}

// ---- the service thread

void SimulatedCamera::serviceLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto now = Clock::now();
    // Only the front is looked at, so opens complete in queue order even when a later one has a
    // shorter delay.
    if (!opens_.empty() && opens_.front().due <= now) {
      PendingOpen pending = std::move(opens_.front());
      opens_.pop_front();
      const bool result = openResult_;
      if (result) open_ = true;
      completingOpen_ = true;
      // Unlocked so that the callback may call the camera's own methods, such as startImageData.
      lock.unlock();
      try {
        if (pending.callback) pending.callback(result);
      } catch (const std::exception& e) {
        engine::Log::exception(e, "camera open callback");
      }
      lock.lock();
      completingOpen_ = false;
      changed_.notify_all();
      continue;
    }
    auto wake = Clock::time_point::max();
    if (open_ && delivering_) {
      if (frameRate_ > 0) {
        if (nextFrame_ <= now) {
          deliverOne(lock);
          continue;
        }
        wake = nextFrame_;
      } else if (framesRequested_ > 0) {
        deliverOne(lock);
        continue;
      }
    }
    if (!opens_.empty()) wake = std::min(wake, opens_.front().due);
    if (wake == Clock::time_point::max())
      changed_.wait(lock);
    else
      changed_.wait_until(lock, wake);
  }
}

void SimulatedCamera::deliverOne(std::unique_lock<std::mutex>& lock) {
  // Entered and left with mutex_ held. It is let go here to take deliveryMutex_ first, as
  // setFrameBuffer does; the opposite order could deadlock. State may change in the gap, hence the
  // test that follows.
  lock.unlock();
  std::unique_lock delivery(deliveryMutex_);
  lock.lock();
  if (stopping_ || !open_ || !delivering_) return;
  const auto now = Clock::now();
  if (frameRate_ > 0) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frameRate_));
    // At 10 frames a second the period is 100 ms. A frame due at 0 but served at 350 moves the due
    // time to 100, which is past, so the next is due at 450.
    nextFrame_ += period;
    // A late service skips the frames it missed rather than delivering them in a burst.
    if (nextFrame_ < now) nextFrame_ = now + period;
  } else if (framesRequested_ > 0) {
    --framesRequested_;
  } else {
    return;
  }
  // The time slot or the request is already used up here, but framesDelivered_ does not grow.
  if (!buffer_ || bufferWidth_ != deliverWidth_ || bufferHeight_ != deliverHeight_) return;
  Frame frame;
  frame.width = deliverWidth_;
  frame.height = deliverHeight_;
  frame.frameNumber = framesDelivered_;
  frame.timestampNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // deliveryMutex_ stays held through the drawing and the callback and guards buffer_ and
  // callback_. mutex_ is free, so the callback may query or close the camera.
  lock.unlock();
  CameraTestPattern::draw(buffer_, frame.width, frame.height, frame.frameNumber);
  try {
    if (callback_) callback_(frame);
  } catch (const std::exception& e) {
    engine::Log::exception(e, "camera frame callback");
  }
  lock.lock();
  // Counted after the callback, even one that threw a std::exception, so waitForFrames returns
  // once the frame is fully handled.
  ++framesDelivered_;
  changed_.notify_all();
}

void SimulatedCamera::writeParameterFile(int width, int height) {
  const RGBCameraParamsNew p = HeadsetBackend::current().cameraParametersNew(width, height);
  nlohmann::ordered_json json;
  json["width"] = width;
  json["height"] = height;
  json["intrinsics"] = {{"fx", p.fx}, {"fy", p.fy}, {"cx", p.cx}, {"cy", p.cy}};
  json["distortion"] = {{"k1", 0.1}, {"k2", 0.01}, {"p1", 0.001}, {"p2", 0.001}, {"k3", 0.001}};
  json["left"] = {{"position", {p.l_pos.x, p.l_pos.y, p.l_pos.z}}, {"rotation", {p.l_rot.x, p.l_rot.y, p.l_rot.z, p.l_rot.w}}};
  json["right"] = {{"position", {p.r_pos.x, p.r_pos.y, p.r_pos.z}}, {"rotation", {p.r_rot.x, p.r_rot.y, p.r_rot.z, p.r_rot.w}}};
  const std::filesystem::path file = engine::Paths::onStorage("/sdcard/Documents/camera_params.json");
  std::error_code ec;
  // A failure is not reported here; without the directory the write below fails and logs the
  // warning.
  std::filesystem::create_directories(file.parent_path(), ec);
  // Written beside it and renamed over it, as a service replaces a file: whatever was in its
  // place (a FIFO nobody reads would hold this write, and the start, for ever) is replaced whole.
  const std::filesystem::path temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << json.dump(2) << '\n';
    if (!out) {
      engine::Log::warning("[Camera] cannot write " + file.string());
      std::filesystem::remove(temp, ec);
      return;
    }
  }
  // The stream's block has ended, so the file is closed before it takes the final name.
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    engine::Log::warning("[Camera] cannot write " + file.string() + ": " + ec.message());
    std::filesystem::remove(temp, ec);
  }
}
