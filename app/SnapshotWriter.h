#pragma once
// Writes the camera stream's pictures as image files on a worker of its own, one after another in
// the order they were asked for, so that a snapshot costs the main thread no more than keeping a
// reference to the picture (a decoded picture is never changed once made). Each file is written
// under a temporary name and renamed, so the path only ever holds a whole file; its report runs on
// the main thread after that. At quit, and when the scene goes, the writes under way are finished
// and reported first.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/OrderedWorker.h"
#include "engine/Scene.h"
#include "stream/webrtc/VideoFrame.h"

class SnapshotWriter : public engine::Component {
  ENGINE_COMPONENT(SnapshotWriter)
 public:
  // Empty `error` when the file was written.
  using Report = std::function<void(const std::string& error)>;
  // Pictures waiting at most; each holds a whole frame.
  static constexpr std::size_t kMaxWaiting = 4;

  SnapshotWriter() = default;
  SnapshotWriter(const SnapshotWriter&) = delete;
  SnapshotWriter& operator=(const SnapshotWriter&) = delete;
  // Normally finished by the quit or destroy hook; one dropped without either still writes what
  // waits (unreported) and ends its worker.
  ~SnapshotWriter() override = default;

  // Main thread. False, with nothing queued, while kMaxWaiting pictures wait.
  bool write(ZEDStreaming::VideoTexture frame, std::string path, Report report);

 protected:
  void onDestroyed() override { finish(); }
  void onQuit() override { finish(); }

 private:
  struct Job {
    ZEDStreaming::VideoTexture frame;
    std::string path;
    Report report;
  };
  struct Written {
    Report report;
    std::string error;
  };
  static std::string writeFile(const ZEDStreaming::VideoFrame& frame, const std::string& path);
  void reportDone();
  void finish();

  std::atomic<std::size_t> waiting_{0};  // handed to the worker, not yet begun
  std::mutex mutex_;
  std::vector<Written> done_;
  // Last: made at the first snapshot (no thread before one is asked for), and ended before what
  // its jobs report into goes.
  std::optional<engine::OrderedWorker<Job>> worker_;
};
