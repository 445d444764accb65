#pragma once
// Small static helpers of the tracking side. Only the timestamp is used by the application itself;
// the others are offered to the rest of it.
#include <cstdint>
#include <string>
#include <string_view>

namespace Robot {

class Utils {
 public:
  // Nanoseconds since 1970-01-01 00:00:00 UTC from the headset's own clock. The value passes
  // through a 64-bit float of milliseconds, so for present-day dates it is a multiple of 256 ns;
  // receivers already rely on exactly these values.
  static std::int64_t GetCurrentTimestamp();
  // The arithmetic of GetCurrentTimestamp for a clock reading in 100 ns units since the epoch.
  static std::int64_t TimestampFromTicks(std::int64_t ticks);

  // The clock reading, in 100 ns units since the epoch. Tests replace the source to pin the
  // timestamps of a record; null goes back to the system clock.
  using TicksSource = std::int64_t (*)();
  static void SetUtcTicksSource(TicksSource source);
  static std::int64_t UtcNowTicks();

  // The first IPv4 address the headset's own host name resolves to, as dotted text, or "Not found".
  static std::string GetLocalIPv4();
  // Whether a TCP listener on all local addresses could take `port` just now.
  static bool IsPortAvailable(int port);
  // A port the system hands out for a loopback listener (0 when none could be had).
  static int GetAvailablePort();
  // The camera intrinsics for a capture size, each number in the camera's scientific text, joined
  // with ",".
  static std::string GetCameraIntrinsicsStrE(int width, int height);
  // The left camera's extrinsics joined with ",", then "|", then the right camera's.
  static std::string GetCameraExtrinsicsStrE();
  // Whether the controllers are of the U model.
  static bool IsHeadsetModelU();
  // Info log line "[Velmora]\t" + tag + "\t" + msg.
  static void WriteLog(std::string_view tag, std::string_view msg);
};

}  // namespace Robot
