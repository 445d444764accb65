#pragma once
// Only the main thread touches scene objects. The main thread is the one that called
// markMainThread() (the engine does so when it is created); workers post closures to it.
#include <chrono>
#include <functional>

namespace engine {

void markMainThread();
bool isMainThread();

// Queues work for the start of the next frame; callable from any thread.
void postToMainThread(std::function<void()> work);
// Queues work that should not wait for the next frame (a decoded picture to show): it runs as soon
// as the main thread pauses between two frames (waitForNextFrame wakes for it), and at the latest
// at the start of the next frame, before the other posted work. Callable from any thread.
void postPromptlyToMainThread(std::function<void()> work);
// Runs and empties both queues, prompt work first, each closure in a guard; main thread only (the
// frame does it).
void runPostedWork();
// The main thread's pause between two frames: returns once `due` has come, running prompt work as
// it is posted meanwhile. Other posted work waits for the frame.
void waitForNextFrame(std::chrono::steady_clock::time_point due);
// Drops queued work unrun (the engine at shutdown: its objects are gone).
void discardPostedWork();

}  // namespace engine
