#pragma once
// What the application can learn and do about its own memory: the heap in use (the stand-in for
// the managed heap), releasing memory that nothing references any more, and a collection count.
#include <cstdint>

namespace engine {

class Memory {
 public:
  // Bytes of heap in use by the process.
  static std::int64_t heapBytes();
  // Returns unused heap to the system (the stand-in for releasing unreferenced assets).
  static void releaseUnused();
  // A full collection; native memory has no collector, so this counts the request and releases
  // unused heap.
  static void collect();
  static int collectionCount();
};

}  // namespace engine
