#include "engine/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

std::atomic<std::thread::id> mainThreadId{};
std::mutex postedMutex;
std::vector<std::function<void()>> posted;
// The main thread's batch: swapped with the queue and cleared after each run, so that both keep
// their capacity and a frame allocates nothing once the queue has seen its largest burst.
std::vector<std::function<void()>> batch;

}  // namespace

void markMainThread() { mainThreadId = std::this_thread::get_id(); }

bool isMainThread() { return mainThreadId.load() == std::this_thread::get_id(); }

void postToMainThread(std::function<void()> work) {
  std::lock_guard lock(postedMutex);
  posted.push_back(std::move(work));
}

void runPostedWork() {
  {
    std::lock_guard lock(postedMutex);
    if (posted.empty()) return;
    batch.swap(posted);
  }
  for (auto& work : batch) {
    try {
      work();
    } catch (const std::exception& e) {
      Log::exception(e, "posted work");
    }
  }
  batch.clear();
}

void discardPostedWork() {
  std::lock_guard lock(postedMutex);
  posted.clear();
}

}  // namespace engine
