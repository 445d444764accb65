#pragma once
// Only the main thread touches scene objects. The main thread is the one that called
// markMainThread() (the engine does so when it is created); workers post closures to it.
#include <functional>

namespace engine {

void markMainThread();
bool isMainThread();

// Queues work for the start of the next frame; callable from any thread.
void postToMainThread(std::function<void()> work);
// Runs and empties the queue, each closure in a guard; main thread only (the frame does it).
void runPostedWork();
// Drops queued work unrun (the engine at shutdown: its objects are gone).
void discardPostedWork();

}  // namespace engine
