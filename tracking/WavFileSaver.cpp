/*
 * Saves takes on a worker thread: an empty error string means nothing to report, any other text is
 * queued under a mutex, with an atomic flag announcing it.
 */
#include "tracking/WavFileSaver.h"

#include <exception>
#include <system_error>
#include <utility>

#include "tracking/HeadsetAudioRecorder.h"

WavFileSaver::WavFileSaver()
    : worker_([this](const Take& take) {
        std::string error = Save(take);
        if (error.empty()) return;
        std::lock_guard lock(failuresMutex_);
        failures_.push_back({take.file, std::move(error)});
        hasFailures_.store(true, std::memory_order_release);
      }) {}

std::vector<WavFileSaver::Failure> WavFileSaver::TakeFailures() {
  if (!hasFailures_.load(std::memory_order_acquire)) return {};
  std::lock_guard lock(failuresMutex_);
  // Cleared under the lock that guards the list, so a failure added afterwards raises it again.
  hasFailures_.store(false, std::memory_order_relaxed);
  return std::exchange(failures_, {});
}

std::string WavFileSaver::Save(const Take& take) {
  namespace fs = std::filesystem;
  try {
    HeadsetAudioRecorder::SaveWAV(take.file.string(), take.samples, static_cast<int>(take.samples.size()));
    std::error_code ec;
    // On error file_size returns its largest value, not 0, so ec is tested after it; the side file
    // then stays.
    if (!fs::exists(take.file, ec) || fs::file_size(take.file, ec) == 0 || ec) return {};
    fs::remove(take.side, ec);
    return {};
  } catch (const std::exception& e) {
    // What the failed save left is no recording; a folder of that name was never ours.
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is itself removed.
    if (!fs::is_directory(fs::symlink_status(take.file, ec))) fs::remove(take.file, ec);
    return e.what();
  }
}
