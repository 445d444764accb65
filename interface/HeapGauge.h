#pragma once
// What the performance monitors read as the runtime's heap: the bytes of heap in use (the engine's
// figure, from the allocator) and the collection counts of three generations. Native memory has no
// generations: generation 0 counts the engine's collection requests, 1 and 2 stay 0. Tests set
// figures of their own. Main thread.
#include <cstdint>
#include <functional>

class HeapGauge {
 public:
  static std::int64_t heapBytes();
  static int collectionCount(int generation);

  static void setHeapSource(std::function<std::int64_t()> source);
  static void setCollectionSource(std::function<int(int generation)> source);
  // Back to the engine's figures.
  static void reset();
};
