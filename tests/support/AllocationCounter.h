#pragma once
// Counts heap allocations (every form of operator new) that a thread makes while it counts, for the
// tests and benchmarks whose goal is no allocation. Linking the `allocation_counter` library
// replaces the program's global allocation functions; a sanitizer build keeps the sanitizer's own,
// and then nothing is counted (`available()` is false).
namespace testing_support::allocations {

bool available();
// Counting on the calling thread only: other threads' allocations are not this work's.
void startCounting();
void stopCounting();
// What every thread counted since the last reset.
long long counted();
void reset();
// The call stack of every counted allocation to standard error (as BINARY(+OFFSET);
// `addr2line -f -C -e BINARY OFFSET` names a frame).
void traceEach(bool on);

}  // namespace testing_support::allocations
