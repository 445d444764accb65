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

bool SnapshotWriter::write(VideoTexture frame, std::string path, Report report) {
  if (waiting_ >= kMaxWaiting) return false;
  if (!worker_) {
    worker_.emplace([this, self = engine::Ref<SnapshotWriter>(this)](const Job& job) {
      --waiting_;
      Written written{job.report, writeFile(*job.frame, job.path)};
      {
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(written));
      }
      engine::postToMainThread([self] {
        if (SnapshotWriter* writer = self.get()) writer->reportDone();
      });
    });
  }
  ++waiting_;
  worker_->add(Job{std::move(frame), std::move(path), std::move(report)});
  return true;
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
  std::vector<Written> finished;
  {
    std::lock_guard lock(mutex_);
    finished.swap(done_);
  }
  for (const Written& written : finished)
    if (written.report) written.report(written.error);
}

void SnapshotWriter::finish() {
  worker_.reset();  // writes what waits, then ends the thread
  reportDone();
}
