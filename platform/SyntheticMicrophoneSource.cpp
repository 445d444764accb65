#include "platform/SyntheticMicrophoneSource.h"

#include <cmath>
#include <numbers>

float SyntheticMicrophoneSource::sample(std::int64_t index, int frequency) {
  // The phase is taken modulo one period first, so it stays exact however long the capture runs.
  const double period = static_cast<double>(frequency) / toneHz_;
  const double phase = std::fmod(static_cast<double>(index), period) / period;
  return amplitude_ * static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
}
