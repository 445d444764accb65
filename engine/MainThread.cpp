#include "engine/MainThread.h"

#include <deque>
#include <mutex>
#include <thread>

#include "engine/Log.h"

namespace engine {
namespace {

std::atomic<std::thread::id> mainThreadId{};
std::mutex postedMutex;
std::deque<std::function<void()>> posted;

}  // namespace

void markMainThread() { mainThreadId = std::this_thread::get_id(); }

bool isMainThread() { return mainThreadId.load() == std::this_thread::get_id(); }

void postToMainThread(std::function<void()> work) {
  std::lock_guard lock(postedMutex);
  posted.push_back(std::move(work));
}

void runPostedWork() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(postedMutex);
    batch.swap(posted);
  }
  for (auto& work : batch) {
    try {
      work();
    } catch (const std::exception& e) {
      Log::exception(e, "posted work");
    }
  }
}

void discardPostedWork() {
  std::lock_guard lock(postedMutex);
  posted.clear();
}

}  // namespace engine
