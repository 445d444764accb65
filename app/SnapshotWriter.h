#pragma once
// Writes the camera stream's pictures as image files on a worker of its own, one after another in
// the order they were asked for, so that a snapshot costs the main thread no more than keeping a
// reference to the picture (a decoded picture is never changed once made). Each file is written
// under a temporary name and renamed, so the path only ever holds a whole file; its report runs on
// the main thread after that. At quit, and when the scene goes, the writes under way are finished
// and reported first.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  ~SnapshotWriter() override;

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
    std::string error;
  };
  void work();
  static std::string writeFile(const ZEDStreaming::VideoFrame& frame, const std::string& path);
  void reportDone();
  void finish();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> waiting_;
  std::vector<Job> done_;
  bool stopping_ = false;
  engine::Ref<SnapshotWriter> self_;  // set on the main thread before the worker starts
  std::thread worker_;
};
