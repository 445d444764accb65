#pragma once
// The default microphone sound: a steady tone, the same for every run.
#include "platform/MicrophoneSource.h"

class SyntheticMicrophoneSource : public MicrophoneSource {
 public:
  explicit SyntheticMicrophoneSource(double toneHz = 440.0, float amplitude = 0.25f) : toneHz_(toneHz), amplitude_(amplitude) {}
  float sample(std::int64_t index, int frequency) override;

 private:
  double toneHz_;
  float amplitude_;
};
