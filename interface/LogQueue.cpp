#include "interface/LogQueue.h"

#include <algorithm>
#include <utility>

LogQueue::LogQueue(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2)) {}

void LogQueue::push(LogItem item) {
  std::lock_guard lock(mutex_);
  item.sequence = nextSequence_++;
  if (items_.size() >= capacity_) {
    // The entry being written stays: the drain is about to confirm it.
    auto victim = items_.begin();
    if (inFlight_ && victim->sequence == *inFlight_) ++victim;
    items_.erase(victim);
    ++dropped_;
  }
  items_.push_back(std::move(item));
}

std::optional<LogItem> LogQueue::peekOldest() {
  std::lock_guard lock(mutex_);
  if (items_.empty()) return std::nullopt;
  inFlight_ = items_.front().sequence;
  return items_.front();
}

void LogQueue::written(std::uint64_t sequence) {
  std::lock_guard lock(mutex_);
  if (!items_.empty() && items_.front().sequence == sequence) items_.pop_front();
  inFlight_.reset();
}

void LogQueue::release(std::uint64_t /*sequence*/) {
  std::lock_guard lock(mutex_);
  inFlight_.reset();
}

std::size_t LogQueue::takeDropped() {
  std::lock_guard lock(mutex_);
  return std::exchange(dropped_, 0);
}

void LogQueue::addDropped(std::size_t count) {
  std::lock_guard lock(mutex_);
  dropped_ += count;
}

std::size_t LogQueue::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}
