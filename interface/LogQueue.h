#pragma once
// The file logger's queue: filled by the log listener on any thread, drained by the main thread.
// An entry stays in the queue until the drain says it was written, so that a failed write loses
// nothing. The queue holds at most `capacity` entries: when full, the oldest one not being written
// gives way, and the drain learns how many went (takeDropped) to say so in the file.
// One lock guards everything; no file work happens under it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "interface/LogItem.h"

class LogQueue {
 public:
  explicit LogQueue(std::size_t capacity);

  void push(LogItem item);
  // A copy of the oldest entry, now marked as being written; none when the queue is empty.
  std::optional<LogItem> peekOldest();
  // The entry marked by peekOldest was written: it leaves the queue.
  void written(std::uint64_t sequence);
  // The write failed: the entry stays first in line.
  void release(std::uint64_t sequence);
  // How many entries gave way since the last call; the count starts again at 0.
  std::size_t takeDropped();
  // Gives back a count taken but not reported.
  void addDropped(std::size_t count);

  std::size_t size() const;
  std::size_t capacity() const { return capacity_; }

 private:
  mutable std::mutex mutex_;
  std::deque<LogItem> items_;
  std::size_t capacity_;
  std::uint64_t nextSequence_ = 1;
  std::optional<std::uint64_t> inFlight_;
  std::size_t dropped_ = 0;
};
