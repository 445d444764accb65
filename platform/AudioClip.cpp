/*
 * Holds the samples in one buffer, the channels of a frame side by side, and copies in and out of
 * it as a ring.
 */
#include "platform/AudioClip.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

void AudioClip::Free::operator()(float* p) const { std::free(p); }

AudioClip::AudioClip(std::string name, int lengthSamples, int channels, int frequency)
    : name_(std::move(name)), lengthSamples_(lengthSamples), channels_(channels), frequency_(frequency) {
  // Positive sizes keep the buffer non-empty, which the wrapping copies need to make progress.
  if (lengthSamples <= 0 || channels <= 0 || frequency <= 0) throw std::invalid_argument("AudioClip: empty clip");
  size_ = static_cast<std::size_t>(lengthSamples) * static_cast<std::size_t>(channels);
  data_.reset(static_cast<float*>(std::calloc(size_, sizeof(float))));
  if (!data_) throw std::bad_alloc();
}

float AudioClip::length() const { return static_cast<float>(lengthSamples_) / static_cast<float>(frequency_); }

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
  // Runs before the offset check, so a rejected read also brings the clip up to date.
  if (beforeRead_) beforeRead_();
  if (offsetSamples < 0 || offsetSamples >= lengthSamples_) return false;
  std::size_t at = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
  std::size_t done = 0;
  while (done < out.size()) {
    // Copies up to the buffer's end, then goes on from 0: 5 floats from frame 8 of a 10-frame mono
    // clip are copied as 2 and then 3.
    const std::size_t n = std::min(out.size() - done, size_ - at);
    std::copy_n(data_.get() + at, n, out.begin() + static_cast<std::ptrdiff_t>(done));
    done += n;
    at = 0;
  }
  return true;
}

// Data longer than the clip overwrites its own beginning, so the last floats written remain.
bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
  if (offsetSamples < 0 || offsetSamples >= lengthSamples_) return false;
  std::size_t at = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t n = std::min(data.size() - done, size_ - at);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), n, data_.get() + at);
    done += n;
    at = 0;
  }
  return true;
}
