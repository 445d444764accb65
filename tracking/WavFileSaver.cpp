#include "tracking/WavFileSaver.h"

#include <exception>
#include <system_error>
#include <utility>

#include "tracking/HeadsetAudioRecorder.h"

WavFileSaver::WavFileSaver()
    : worker_([this](const Take& take) {
        Outcome outcome = Save(take);
        std::lock_guard lock(outcomesMutex_);
        outcomes_.push_back(std::move(outcome));
        hasOutcomes_.store(true, std::memory_order_release);
      }) {}

std::vector<WavFileSaver::Outcome> WavFileSaver::TakeOutcomes() {
  if (!hasOutcomes_.load(std::memory_order_acquire)) return {};
  std::lock_guard lock(outcomesMutex_);
  hasOutcomes_.store(false, std::memory_order_relaxed);
  return std::exchange(outcomes_, {});
}

WavFileSaver::Outcome WavFileSaver::Save(const Take& take) {
  namespace fs = std::filesystem;
  Outcome outcome{take.file, false, {}};
  try {
    HeadsetAudioRecorder::SaveWAV(take.file.string(), take.samples, static_cast<int>(take.samples.size()));
    std::error_code ec;
    if (!fs::exists(take.file, ec) || fs::file_size(take.file, ec) == 0 || ec) return outcome;
    fs::remove(take.side, ec);
    outcome.saved = true;
  } catch (const std::exception& e) {
    outcome.error = e.what();
    // What the failed save left is no recording; a folder of that name was never ours.
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(take.file, ec))) fs::remove(take.file, ec);
  }
  return outcome;
}
