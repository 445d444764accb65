#pragma once
// A ring buffer of fixed capacity that keeps the most recent items added to it, overwriting the
// oldest when full. Every operation takes the buffer's own lock, so a worker may add while the main
// thread takes a snapshot; the lock is never held while calling out.
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

template <class T>
class CircularBuffer {
 public:
  // A negative capacity cannot be stored (throws std::length_error); 0 is accepted, but every Add
  // on such a buffer then fails with std::out_of_range before anything is stored.
  explicit CircularBuffer(std::int32_t capacity) : buffer(checkedCapacity(capacity)) {}

  void Add(const T& item) {
    std::lock_guard lock(lockObj);
    if (buffer.empty()) throw std::out_of_range("CircularBuffer: index out of range");
    buffer[static_cast<std::size_t>(head)] = item;
    head = (head + 1) % Capacity();
    if (count < Capacity()) ++count;
  }

  // The stored items, oldest first, as one consistent snapshot.
  std::vector<T> ToArray() const {
    std::lock_guard lock(lockObj);
    std::vector<T> result;
    if (count == 0) return result;
    result.reserve(static_cast<std::size_t>(count));
    const std::int32_t capacity = Capacity();
    const std::int32_t start = (head - count + capacity) % capacity;
    const auto first = buffer.begin() + start;
    if (start + count <= capacity) {
      result.insert(result.end(), first, first + count);
    } else {
      result.insert(result.end(), first, buffer.end());
      result.insert(result.end(), buffer.begin(), buffer.begin() + (count - (capacity - start)));
    }
    return result;
  }

  std::int32_t Count() const {
    std::lock_guard lock(lockObj);
    return count;
  }
  // The storage never changes size, so its length needs no lock.
  std::int32_t Capacity() const { return static_cast<std::int32_t>(buffer.size()); }

 private:
  static std::size_t checkedCapacity(std::int32_t capacity) {
    if (capacity < 0) throw std::length_error("CircularBuffer: negative capacity");
    return static_cast<std::size_t>(capacity);
  }

  std::vector<T> buffer;
  std::int32_t head = 0;
  std::int32_t count = 0;
  mutable std::mutex lockObj;
};
