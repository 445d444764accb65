#include "timesync/NtpTimeManager.h"

#include <vector>

#include "engine/Log.h"
#include "timesync/NtpPacket.h"

NtpTimeManager* NtpTimeManager::Instance = nullptr;

NtpTimeManager::QueryTask::QueryTask(std::string server, int port, int timeoutMs) {
  thread_ = std::thread([this, server = std::move(server), port, timeoutMs] {
    std::string error;
    if (!UdpPeer::resolve(server, port, error)) {
      engine::Log::error("[NTP] Sync error: 无法解析NTP服务器地址");
    } else {
      const auto exchange = NtpPacket::query(server, port, timeoutMs, &canceller_);
      if (exchange.error.empty()) {
        result_ = DateTicks::toLocal(NtpPacket::toTicksWholeSeconds(NtpPacket::transmitOf(exchange.buffer)));
      } else if (!canceller_.cancelled()) {
        engine::Log::error("[NTP] Sync error: " + exchange.error);
      }
    }
    done_ = true;
  });
}

NtpTimeManager::QueryTask::~QueryTask() {
  canceller_.cancel();
  thread_.join();
}

NtpTimeManager::~NtpTimeManager() {
  if (Instance == this) Instance = nullptr;
}

void NtpTimeManager::describe(engine::OperationTable<NtpTimeManager>& ops) {
  ops.add("StartSyncing", &NtpTimeManager::StartSyncing)
      .add("StopSyncing", &NtpTimeManager::StopSyncing)
      .add("ForceSync", &NtpTimeManager::ForceSync)
      .add("IsTimeSynced", &NtpTimeManager::IsTimeSynced);
}

void NtpTimeManager::onCreated() {
  if (Instance != nullptr && Instance != this) {
    duplicate_ = true;
    object().scene().destroy(object());
    return;
  }
  Instance = this;
  object().scene().keepAcrossReload(object());
  currentTime = DateTicks::localNow();
}

void NtpTimeManager::onStart() {
  if (!duplicate_ && syncOnInit) StartSyncing();
}

void NtpTimeManager::onFrame() {
  currentTime = isTimeSynced ? serverTimeAtLastSync_ + (DateTicks::localNow() - lastSyncTime) : DateTicks::localNow();
}

// Turned on again: syncing goes on where it was stopped, with a query at once.
void NtpTimeManager::onEnabled() {
  if (resumeSyncing_) StartSyncing();
  resumeSyncing_ = false;
}

// A client that is off sends nothing; its queries under way are cut short.
void NtpTimeManager::onDisabled() {
  resumeSyncing_ = static_cast<bool>(syncRoutine);
  StopSyncing();
  forcedTasks_.clear();
}

void NtpTimeManager::onDestroyed() {
  StopSyncing();
  if (Instance == this) Instance = nullptr;
}

void NtpTimeManager::StartSyncing() {
  StopSyncing();
  syncRoutine = startRoutine(PeriodicSync());
}

void NtpTimeManager::StopSyncing() {
  if (syncRoutine) stopRoutine(syncRoutine);
  syncRoutine = {};
  // A query of the stopped routine is cut short; nobody waits for its answer any more.
  periodicTask_.reset();
}

void NtpTimeManager::ForceSync() { startRoutine(QueryRoutine()); }

// The tasks live in members and the waits capture only plain pointers: GCC 12 destroys a
// co_await expression's temporaries twice, which a captured shared pointer does not survive.
engine::Routine NtpTimeManager::PeriodicSync() {
  while (true) {
    periodicTask_ = std::make_unique<QueryTask>(ntpServer, ntpPort, timeoutMs);
    ++queriesStarted_;
    co_await engine::waitUntil([this] { return periodicTask_->done(); });
    Apply(*periodicTask_);
    co_await engine::waitSeconds(syncInterval);
  }
}

engine::Routine NtpTimeManager::QueryRoutine() {
  forcedTasks_.push_back(std::make_unique<QueryTask>(ntpServer, ntpPort, timeoutMs));
  QueryTask* task = forcedTasks_.back().get();
  ++queriesStarted_;
  co_await engine::waitUntil([task] { return task->done(); });
  Apply(*task);
  std::erase_if(forcedTasks_, [task](const auto& t) { return t.get() == task; });
}

void NtpTimeManager::Apply(const QueryTask& task) {
  if (const auto& time = task.result()) {
    lastSyncTime = DateTicks::localNow();
    serverTimeAtLastSync_ = *time;
    isTimeSynced = true;
    engine::Log::info("[NTP] 时间同步成功: " + DateTicks::format(*time));
  } else {
    engine::Log::warning("[NTP] 时间同步失败，将在下次重试");
  }
}
