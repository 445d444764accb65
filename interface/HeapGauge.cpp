/*
 * Reads the heap figures from a replaceable source when one is set and from the engine otherwise.
 */
#include "interface/HeapGauge.h"

#include "engine/Memory.h"

namespace {
// The statics are built on the first call, so a source can be set whatever the order of static
// initialisation.
std::function<std::int64_t()>& heapSource() {
  static std::function<std::int64_t()> source;
  return source;
}
std::function<int(int)>& collectionSource() {
  static std::function<int(int)> source;
  return source;
}
}  // namespace

// The first pair of brackets fetches the stored function, the second calls it.
std::int64_t HeapGauge::heapBytes() { return heapSource() ? heapSource()() : engine::Memory::heapBytes(); }

int HeapGauge::collectionCount(int generation) {
  if (collectionSource()) return collectionSource()(generation);
  return generation == 0 ? engine::Memory::collectionCount() : 0;
}

void HeapGauge::setHeapSource(std::function<std::int64_t()> source) { heapSource() = std::move(source); }
void HeapGauge::setCollectionSource(std::function<int(int)> source) { collectionSource() = std::move(source); }

void HeapGauge::reset() {
  heapSource() = nullptr;
  collectionSource() = nullptr;
}
