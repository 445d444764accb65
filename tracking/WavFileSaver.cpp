#include "tracking/WavFileSaver.h"

#include <exception>
#include <system_error>
#include <utility>

#include "tracking/HeadsetAudioRecorder.h"

WavFileSaver::WavFileSaver() : thread_([this] { Run(); }) {}

WavFileSaver::~WavFileSaver() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void WavFileSaver::Add(Take take) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(take));
  }
  wake_.notify_one();
}

bool WavFileSaver::Pending() const {
  std::lock_guard lock(mutex_);
  return !writing_.empty() || !queue_.empty();
}

bool WavFileSaver::Pending(const std::filesystem::path& file) const {
  std::lock_guard lock(mutex_);
  if (writing_ == file) return true;
  for (const Take& take : queue_)
    if (take.file == file) return true;
  return false;
}

void WavFileSaver::WaitUntilSaved() const {
  std::unique_lock lock(mutex_);
  saved_.wait(lock, [this] { return writing_.empty() && queue_.empty(); });
}

std::vector<WavFileSaver::Outcome> WavFileSaver::TakeOutcomes() {
  if (!hasOutcomes_.load(std::memory_order_acquire)) return {};
  std::lock_guard lock(mutex_);
  hasOutcomes_.store(false, std::memory_order_relaxed);
  return std::exchange(outcomes_, {});
}

void WavFileSaver::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with everything written
    const Take take = std::move(queue_.front());
    queue_.pop_front();
    writing_ = take.file;
    lock.unlock();
    Outcome outcome = Save(take);
    lock.lock();
    outcomes_.push_back(std::move(outcome));
    hasOutcomes_.store(true, std::memory_order_release);
    writing_.clear();
    saved_.notify_all();
  }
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
