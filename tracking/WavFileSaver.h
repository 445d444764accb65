#pragma once
// Writes the microphone recorder's WAV files on a thread of its own, one after another in the
// order they were handed over. A take of 14 s is 1.2 MB to convert and write, one of ten minutes
// 53 MB: the frame of the stop must not wait for the disk. The recorder keeps on the main thread
// what must be there (the capture's end, the side file made whole, the samples copied out of the
// clip) and hands the copy over.
//
// A save that fails leaves no partial file and keeps the side file, so that the next start can
// still rebuild the WAV; a save that succeeded removes the side file once the WAV is whole. What
// failed is collected by the main thread, which reports it.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/OrderedWorker.h"

class WavFileSaver {
 public:
  struct Take {
    std::filesystem::path file;  // the WAV on storage
    std::filesystem::path side;  // its side file of samples
    std::vector<float> samples;
  };
  struct Failure {
    std::filesystem::path file;
    std::string error;  // the system's reason
  };

  WavFileSaver();
  // Writes what is still handed over, then ends the thread.
  ~WavFileSaver() = default;

  // Hands one take over and returns at once.
  void Add(Take take) { worker_.add(std::move(take)); }
  // Whether a take handed over is not yet written (or failed).
  bool Pending() const { return worker_.pending(); }
  // Whether `file` is among the takes not yet written.
  bool Pending(const std::filesystem::path& file) const {
    return worker_.pending([&file](const Take& take) { return take.file == file; });
  }
  // Returns once every take handed over so far is written (or failed).
  void WaitUntilSaved() const { worker_.waitUntilDone(); }
  // The takes whose write failed since the last call, in their order. Asked each frame: with no
  // failure it returns without taking the lock.
  std::vector<Failure> TakeFailures();

 private:
  // The system's reason when the write failed; empty otherwise.
  static std::string Save(const Take& take);

  std::mutex failuresMutex_;
  std::vector<Failure> failures_;
  std::atomic<bool> hasFailures_{false};  // failures_ is not empty
  engine::OrderedWorker<Take> worker_;  // last: ends before the failures go
};
