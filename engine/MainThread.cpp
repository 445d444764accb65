#include "engine/MainThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

using Work = std::vector<std::function<void()>>;

std::atomic<std::thread::id> mainThreadId{};
std::mutex postedMutex;
Work posted;
// The main thread's batch: swapped with a queue and cleared after each run, so that the queues
// and the batch keep their capacity and a frame allocates nothing once they have seen their
// largest burst.
Work batch;

std::mutex promptMutex;
std::condition_variable promptPosted;
Work prompt;

void runBatch(const char* what) {
  for (auto& work : batch) {
    try {
      work();
    } catch (const std::exception& e) {
      Log::exception(e, what);
    }
  }
  batch.clear();
}

// Main thread only.
void runPromptWork() {
  {
    std::lock_guard lock(promptMutex);
    if (prompt.empty()) return;
    batch.swap(prompt);
  }
  runBatch("prompt work");
}

}  // namespace

void markMainThread() { mainThreadId = std::this_thread::get_id(); }

bool isMainThread() { return mainThreadId.load() == std::this_thread::get_id(); }

void postToMainThread(std::function<void()> work) {
  std::lock_guard lock(postedMutex);
  posted.push_back(std::move(work));
}

void postPromptlyToMainThread(std::function<void()> work) {
  {
    std::lock_guard lock(promptMutex);
    prompt.push_back(std::move(work));
  }
  promptPosted.notify_one();
}

void runPostedWork() {
  runPromptWork();
  {
    std::lock_guard lock(postedMutex);
    if (posted.empty()) return;
    batch.swap(posted);
  }
  runBatch("posted work");
}

void waitForNextFrame(std::chrono::steady_clock::time_point due) {
  while (true) {
    {
      // False once `due` has come with nothing left to run.
      std::unique_lock lock(promptMutex);
      if (!promptPosted.wait_until(lock, due, [] { return !prompt.empty(); })) return;
    }
    runPromptWork();
  }
}

void discardPostedWork() {
  {
    std::lock_guard lock(postedMutex);
    posted.clear();
  }
  std::lock_guard lock(promptMutex);
  prompt.clear();
}

}  // namespace engine
