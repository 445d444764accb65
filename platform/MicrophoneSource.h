#pragma once
// Where the microphone stand-in's sound comes from: the value of every sample by its index since
// the capture started. The default is SyntheticMicrophoneSource; tests and later backends (a
// recorded file, a real device) plug in through Microphone::setSource.
#include <cstdint>

class MicrophoneSource {
 public:
  virtual ~MicrophoneSource() = default;
  // Sample `index` (0 = the first of the capture) of a mono signal at `frequency` Hz.
  virtual float sample(std::int64_t index, int frequency) = 0;
};
