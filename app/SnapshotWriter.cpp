#include "app/SnapshotWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include <opencv2/imgcodecs.hpp>  // the writer's option names only: the writer is the media module's
#include <opencv2/imgproc.hpp>

#include "engine/MainThread.h"
#include "engine/PrintableText.h"
#include "platform/MediaDrivers.h"

using ZEDStreaming::VideoFrame;
using ZEDStreaming::VideoTexture;

SnapshotWriter::~SnapshotWriter() {
  // Normally finished by the quit or destroy hook; a component dropped without either still
  // must not leave its worker running.
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool SnapshotWriter::write(VideoTexture frame, std::string path, Report report) {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() >= kMaxWaiting) return false;
    waiting_.push_back(Job{std::move(frame), std::move(path), std::move(report), {}});
    stopping_ = false;
  }
  if (!worker_.joinable()) {
    self_ = this;
    worker_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
  return true;
}

void SnapshotWriter::work() {
  const engine::Ref<SnapshotWriter> self = self_;
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, and every picture written
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    job.error = writeFile(*job.frame, job.path);
    job.frame.reset();
    lock.lock();
    done_.push_back(std::move(job));
    engine::postToMainThread([self] {
      if (SnapshotWriter* writer = self.get()) writer->reportDone();
    });
  }
}

std::string SnapshotWriter::writeFile(const VideoFrame& frame, const std::string& path) {
  // The temporary name keeps the extension: the writer picks the file kind by it.
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  const std::string extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot) : "";
  const std::string partial = path + ".part" + extension;
  try {
    const cv::Mat rgba(frame.height, frame.width, CV_8UC4, const_cast<std::uint8_t*>(frame.rgba.data()));
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    if (!MediaDrivers::get().writeImage(partial, bgr, {cv::IMWRITE_PNG_COMPRESSION, 3})) {
      std::remove(partial.c_str());
      return "could not write " + engine::printable(path);
    }
  } catch (const std::exception& e) {
    std::remove(partial.c_str());
    return "could not write " + engine::printable(path) + ": " + e.what();
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(partial.c_str());
    return "could not write " + engine::printable(path) + ": " + why;
  }
  return {};
}

void SnapshotWriter::reportDone() {
  std::vector<Job> finished;
  {
    std::lock_guard lock(mutex_);
    finished.swap(done_);
  }
  for (Job& job : finished)
    if (job.report) job.report(job.error);
}

void SnapshotWriter::finish() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  reportDone();
}
