/*
 * Simulates microphone capture by computing samples when someone asks, with no thread or timer.
 * Start puts a Capture in a map keyed by device name; reading the clip, GetPosition, IsRecording
 * and End all lead to catchUp, which writes the samples that the engine's clock says have passed
 * since the last call. Everything shares the one MicrophoneState, without a lock.
 */
#include "platform/Microphone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "engine/Time.h"
#include "platform/RuntimePermissions.h"
#include "platform/SyntheticMicrophoneSource.h"

namespace {

struct Capture {
  std::shared_ptr<AudioClip> clip;
  bool loop = true;
  bool recording = true;
  double startTime = 0.0;
  // Does not wrap with the ring; the place in the clip is its remainder by the clip's length.
  std::int64_t written = 0;  // samples produced since the start
};

struct MicrophoneState {
  std::vector<std::string> devices{"Headset Microphone"};
  std::shared_ptr<MicrophoneSource> source = std::make_shared<SyntheticMicrophoneSource>();
  std::map<std::string, Capture> captures;
  bool stalled = false;
  std::vector<float> chunk;
};

MicrophoneState& state() {
  static MicrophoneState s;
  return s;
}

// A reference, not a copy: the recorders ask for the default device's position every frame, and
// a device name is longer than a string keeps without the heap.
const std::string& resolve(const std::string& deviceName) {
  // Static because a reference to it is returned; a local string would be gone by then.
  static const std::string none;
  if (!deviceName.empty()) return deviceName;
  return state().devices.empty() ? none : state().devices.front();
}

// Brings the clip up to the engine's clock. Only the last clip-length of samples can survive in
// the ring, so a long gap writes just those.
void catchUp(Capture& capture) {
  // The clock runs on during a stall, so the first catch-up after it counts the stalled time as
  // well.
  if (!capture.recording || state().stalled) return;
  AudioClip& clip = *capture.clip;
  const auto length = static_cast<std::int64_t>(clip.samples());
  const double elapsed = std::max(0.0, engine::Time::unscaledTime() - capture.startTime);
  std::int64_t target = static_cast<std::int64_t>(std::floor(elapsed * clip.frequency()));
  if (!capture.loop) target = std::min(target, length);
  if (target <= capture.written) return;
  // A 10 s clip at 16000 Hz has 160000 samples. At 25 s the target is 400000, so with nothing
  // written yet the copy starts at sample 240000, which is place 80000 in the ring.
  std::int64_t from = std::max(capture.written, target - length);
  auto& chunk = state().chunk;
  while (from < target) {
    const std::int64_t at = from % length;
    // A piece ends at the target, at the ring's end or after 65536 samples, whichever comes first,
    // so no SetData call crosses the end and the shared chunk stays small.
    const std::int64_t n = std::min({target - from, length - at, std::int64_t{65536}});
    chunk.resize(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) chunk[static_cast<std::size_t>(i)] = state().source->sample(from + i, clip.frequency());
    clip.SetData(chunk, static_cast<int>(at));
    from += n;
  }
  capture.written = target;
  if (!capture.loop && capture.written >= length) capture.recording = false;
}

}  // namespace

std::vector<std::string> Microphone::devices() { return state().devices; }

std::shared_ptr<AudioClip> Microphone::Start(const std::string& deviceName, bool loop, int lengthSec, int frequency) {
  const std::string device = resolve(deviceName);
  if (device.empty() || std::find(state().devices.begin(), state().devices.end(), device) == state().devices.end())
    return nullptr;
  if (lengthSec <= 0 || frequency <= 0) return nullptr;
  if (!RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::RECORD_AUDIO)) return nullptr;
  Capture capture;
  capture.clip = std::make_shared<AudioClip>(device, lengthSec * frequency, 1, frequency);
  capture.loop = loop;
  capture.startTime = engine::Time::unscaledTime();
  // The clip holds this callback, so a shared_ptr in it would keep the clip alive for ever. The
  // comparison stops a clip from an earlier Start from advancing the capture that replaced it.
  capture.clip->setBeforeRead([device, clip = std::weak_ptr<AudioClip>(capture.clip)] {
    auto it = state().captures.find(device);
    if (it != state().captures.end() && it->second.clip == clip.lock()) catchUp(it->second);
  });
  state().captures[device] = capture;
  return capture.clip;
}

void Microphone::End(const std::string& deviceName) {
  auto it = state().captures.find(resolve(deviceName));
  if (it == state().captures.end()) return;
  // The sound up to now goes in first, since the clip is no longer filled after the erase.
  catchUp(it->second);
  state().captures.erase(it);
}

bool Microphone::IsRecording(const std::string& deviceName) {
  auto it = state().captures.find(resolve(deviceName));
  if (it == state().captures.end()) return false;
  catchUp(it->second);
  return it->second.recording;
}

int Microphone::GetPosition(const std::string& deviceName) {
  auto it = state().captures.find(resolve(deviceName));
  if (it == state().captures.end()) return 0;
  Capture& capture = it->second;
  catchUp(capture);
  if (!capture.recording) return 0;
  return static_cast<int>(capture.written % capture.clip->samples());
}

void Microphone::setDevices(std::vector<std::string> names) { state().devices = std::move(names); }

void Microphone::setSource(std::shared_ptr<MicrophoneSource> source) {
  // Null brings back the default tone. Running captures take their next samples from the new
  // source.
  state().source = source ? std::move(source) : std::make_shared<SyntheticMicrophoneSource>();
}

void Microphone::simulateStall(bool stalled) { state().stalled = stalled; }

void Microphone::reset() {
  state().stalled = false;
  state().devices = {"Headset Microphone"};
  state().source = std::make_shared<SyntheticMicrophoneSource>();
  state().captures.clear();
}
