#pragma once
// A buffer of sound samples, as the microphone capture fills it: `samples()` frames of `channels()`
// floats (nominally -1 to 1) at `frequency()` Hz. A looping capture writes it as a ring.
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class AudioClip {
 public:
  AudioClip(std::string name, int lengthSamples, int channels, int frequency);

  const std::string& name() const { return name_; }
  int samples() const { return lengthSamples_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Seconds the clip holds.
  float length() const;

  // Copies `out.size()` floats starting at sample frame `offsetSamples`, wrapping past the end to
  // the start as the engine's clips do. False (and nothing copied) for an offset outside the clip.
  bool GetData(std::span<float> out, int offsetSamples) const;
  // Writes floats from sample frame `offsetSamples`, wrapping likewise.
  bool SetData(std::span<const float> data, int offsetSamples);

  // Called before every read: a capture filling the clip brings it up to date there.
  void setBeforeRead(std::function<void()> beforeRead) { beforeRead_ = std::move(beforeRead); }

 private:
  std::string name_;
  int lengthSamples_;
  int channels_;
  int frequency_;
  // Zeroed by calloc: the system hands over zero pages as they are first touched, so a ten-minute
  // capture (100 MB) costs nothing at its start, on the frame that starts it.
  struct Free {
    void operator()(float* p) const;
  };
  std::unique_ptr<float[], Free> data_;
  std::size_t size_ = 0;
  std::function<void()> beforeRead_;
};
