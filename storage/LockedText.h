#pragma once
// A text written on one thread and read on another: each read is a whole copy taken under the
// lock, never a half-changed text.
#include <mutex>
#include <string>

class LockedText {
 public:
  LockedText() = default;
  explicit LockedText(std::string text) : text_(std::move(text)) {}
  LockedText(const LockedText&) = delete;
  LockedText& operator=(const LockedText&) = delete;

  std::string get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};
