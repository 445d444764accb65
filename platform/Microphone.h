#pragma once
// The engine's microphone capture, as the recorders use it: the device list, a capture into a clip
// of N seconds (looping as a ring, or stopping when full), the capture's write position, its end.
// An empty device name means the default device, the first of the list.
//
// The stand-in's sound comes from a MicrophoneSource (a steady tone by default), and its clock is
// the engine's unscaled time: a capture started at unscaled time t0 holds, at time t,
// floor((t - t0) x frequency) samples, written as the clip is asked about. So a test driver that
// steps 600 s of frames makes 600 s of sound pass, in no time. A capture needs the microphone
// permission ("android.permission.RECORD_AUDIO"); without it Start returns no clip.
// Main thread only, as the engine's capture is.
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/MicrophoneSource.h"

class Microphone {
 public:
  static std::vector<std::string> devices();
  // The clip being filled, or null when the device is unknown, the length or frequency is not
  // positive, or the permission is missing. A new Start on a capturing device restarts it.
  static std::shared_ptr<AudioClip> Start(const std::string& deviceName, bool loop, int lengthSec, int frequency);
  static void End(const std::string& deviceName);
  static bool IsRecording(const std::string& deviceName);
  // The next sample frame the capture writes: it wraps to 0 when a looping clip is full; 0 when
  // the device is not capturing.
  static int GetPosition(const std::string& deviceName);

  // Settings of the stand-in.
  static void setDevices(std::vector<std::string> names);
  static void setSource(std::shared_ptr<MicrophoneSource> source);
  // A stalled device captures but delivers no samples: its position stays 0.
  static void simulateStall(bool stalled);
  // One device, the synthetic tone, no stall, no capture.
  static void reset();
};
