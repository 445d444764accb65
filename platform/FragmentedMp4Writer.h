#pragma once
// One H.264 video in an MP4 file, written so that a crash loses at most its last fragment: the file
// starts with an empty index (no sample tables), and every keyframe closes a fragment that goes to
// the file at once with its own index. A reader of MP4 H.264 plays the file at any moment; the
// finish writes the last fragment and the index of fragments.
//
// Frames are RGBA, row after row, at a fixed rate; keyframes come twice a second, and the encoder
// looks ahead a third of a second, so that a fragment is never more than about a second behind
// the camera. Encoded with libx264 (constant quality 23, the same quality as the video writer of
// OpenCV chooses for "H264"), in YUV 4:2:0. One thread at a time: open, write, finish. The work is
// done by the media module's driver, loaded at the first writer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class FragmentedMp4Driver;

class FragmentedMp4Writer {
 public:
  // Opens the file and the encoder; throws std::runtime_error (and leaves no open file) when
  // either (or the media module) cannot be made. `encoderThreads` 0 lets the encoder choose.
  FragmentedMp4Writer(const std::string& path, int width, int height, int fps, int encoderThreads = 0);
  ~FragmentedMp4Writer();
  FragmentedMp4Writer(const FragmentedMp4Writer&) = delete;
  FragmentedMp4Writer& operator=(const FragmentedMp4Writer&) = delete;

  // Encodes one frame of width x height x 4 bytes; throws std::runtime_error on an encoder or
  // file error.
  void write(const std::uint8_t* rgba);
  // Drains the encoder, writes the last fragment and closes the file; later calls do nothing.
  void finish();

  std::int64_t framesWritten() const;

 private:
  std::unique_ptr<FragmentedMp4Driver> driver_;
};
