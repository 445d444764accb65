/*
 * Replaces the global operator new and delete with versions on malloc and free that add to one
 * process-wide atomic total while the calling thread's own flag is set. The flag is per thread,
 * whereas the total and the trace switch are shared by all threads. With the address or thread
 * sanitizer the replacements drop out and the total stays at zero.
 */
#include "tests/support/AllocationCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HC_COUNT_ALLOCATIONS 0
#else
#define HC_COUNT_ALLOCATIONS 1
#endif

namespace {

std::atomic<long long> total{0};
std::atomic<bool> tracing{false};
thread_local bool counting = false;

#if HC_COUNT_ALLOCATIONS
void count() {
  total.fetch_add(1, std::memory_order_relaxed);
  if (!tracing.load(std::memory_order_relaxed)) return;
  counting = false;  // the trace's own allocations are not the work's
  void* frames[24];
  const int n = backtrace(frames, 24);
  std::fprintf(stderr, "allocation:\n");
  // Drops the innermost frame, the one that called backtrace. The fd variant writes straight to
  // the descriptor without calling malloc.
  backtrace_symbols_fd(frames + 1, n - 1, STDERR_FILENO);
  counting = true;
}
#endif

}  // namespace

namespace testing_support::allocations {

bool available() { return HC_COUNT_ALLOCATIONS != 0; }
void startCounting() { counting = true; }
void stopCounting() { counting = false; }
long long counted() { return total.load(); }
void reset() { total = 0; }
void traceEach(bool on) { tracing = on; }

}  // namespace testing_support::allocations

#if HC_COUNT_ALLOCATIONS
// The replacements pair malloc with free on purpose; kept out of line, since inlined the compiler
// would pair them with new-expressions and warn of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (counting) count();
  // malloc(0) may return null, which would read here as out of memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array counts once.
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) count();
  return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
