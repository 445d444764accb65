/*
 * Keeps the entries in a ring that starts with at most 256 slots and doubles up to the capacity.
 * push fills the tail, while takeOldest empties the head slot without giving it up. Either written
 * or release ends that hand-over, and until then takeOldest answers false.
 */
#include "interface/LogQueue.h"

#include <algorithm>
#include <utility>

namespace {
constexpr std::size_t kInitialSlots = 256;
}  // namespace

// The capacity is at least 2, so that a full ring still has an entry behind the one being written
// for push to evict.
LogQueue::LogQueue(std::size_t capacity)
    : ring_(std::min(std::max<std::size_t>(capacity, 2), kInitialSlots)), capacity_(std::max<std::size_t>(capacity, 2)) {}

void LogQueue::grow() {
  std::vector<LogItem> bigger(std::min(ring_.size() * 2, capacity_));
  // Copies in queue order, so the oldest entry lands at index 0; a taken, empty place moves along
  // and stays first.
  for (std::size_t i = 0; i < count_; ++i) bigger[i] = std::move(at(i));
  ring_.swap(bigger);
  head_ = 0;
}

void LogQueue::push(LogItem item) {
  LogItem victim;  // freed after the lock is let go
  {
    std::lock_guard lock(mutex_);
    if (count_ == ring_.size() && ring_.size() < capacity_) grow();
    if (count_ == ring_.size()) {
      if (inFlight_) {
        // The entry being written keeps its place: the one after it gives way, and the taken
        // (empty) place moves up into its slot.
        victim = std::move(at(1));
        at(1) = std::move(at(0));
      } else {
        victim = std::move(at(0));
      }
      head_ = (head_ + 1) % ring_.size();
      --count_;
      ++dropped_;
    }
    at(count_) = std::move(item);
    ++count_;
  }
}

bool LogQueue::takeOldest(LogItem& out) {
  std::lock_guard lock(mutex_);
  if (count_ == 0 || inFlight_) return false;
  out = std::move(at(0));
  inFlight_ = true;
  return true;
}

void LogQueue::written() {
  std::lock_guard lock(mutex_);
  if (!inFlight_) return;
  head_ = (head_ + 1) % ring_.size();
  --count_;
  inFlight_ = false;
}

void LogQueue::release(LogItem item) {
  std::lock_guard lock(mutex_);
  if (!inFlight_) return;
  at(0) = std::move(item);
  inFlight_ = false;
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
  return count_;
}
