#include "engine/Memory.h"

#include <malloc.h>

#include <atomic>

namespace engine {
namespace {
std::atomic<int> collections{0};
}  // namespace

std::int64_t Memory::heapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

void Memory::releaseUnused() { malloc_trim(0); }

void Memory::collect() {
  collections.fetch_add(1);
  malloc_trim(0);
}

int Memory::collectionCount() { return collections.load(); }

}  // namespace engine
