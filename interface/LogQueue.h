#pragma once
// The file logger's queue: filled by the log listener on any thread, drained by the main thread.
// An entry keeps its place in the queue until the drain says it was written, so that a failed
// write loses nothing. The queue holds at most `capacity` entries: when full, the oldest one not
// being written gives way, and the drain learns how many went (takeDropped) to say so in the file.
//
// One lock guards everything, held only to move entries in and out: no file work, no copy of a
// text and (after the ring has grown to its working size) no allocation happens under it.
#include <cstddef>
#include <mutex>
#include <vector>

#include "interface/LogItem.h"

class LogQueue {
 public:
  explicit LogQueue(std::size_t capacity);

  void push(LogItem item);
  // Moves the oldest entry into `out`; its place stays taken until written() or release().
  // False when the queue is empty or an entry is already being written.
  bool takeOldest(LogItem& out);
  // The entry taken was written: its place goes.
  void written();
  // The entry taken could not be written: it goes back to its place, first in line.
  void release(LogItem item);
  // How many entries gave way since the last call; the count starts again at 0.
  std::size_t takeDropped();
  // Gives back a count taken but not reported.
  void addDropped(std::size_t count);

  // Entries waiting, the one being written included.
  std::size_t size() const;
  std::size_t capacity() const { return capacity_; }

 private:
  LogItem& at(std::size_t index) { return ring_[(head_ + index) % ring_.size()]; }
  void grow();

  mutable std::mutex mutex_;
  std::vector<LogItem> ring_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::size_t capacity_;
  bool inFlight_ = false;
  std::size_t dropped_ = 0;
};
