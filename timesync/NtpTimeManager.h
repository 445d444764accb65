#pragma once
// The application's one network clock: asks an NTP server at start and then every `syncInterval`
// seconds of game time, on a worker so that the main thread never waits on the network, and keeps a
// running clock (local time) from the last result.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "timesync/DateTicks.h"
#include "timesync/UdpExchange.h"

class NtpTimeManager : public engine::Component {
  ENGINE_COMPONENT(NtpTimeManager)
 public:
  static NtpTimeManager* Instance;

  std::string ntpServer = "127.0.0.1";
  std::int32_t ntpPort = 123;
  float syncInterval = 300.0f;
  bool syncOnInit = true;
  std::int32_t timeoutMs = 3000;

  NtpTimeManager() = default;
  NtpTimeManager(const NtpTimeManager&) = delete;
  NtpTimeManager& operator=(const NtpTimeManager&) = delete;
  ~NtpTimeManager() override;

  static void describe(engine::OperationTable<NtpTimeManager>& ops);

  DateTicks::Ticks GetCurrentTime() const { return currentTime; }
  bool IsTimeSynced() const { return isTimeSynced; }
  void StartSyncing();
  void StopSyncing();
  void ForceSync();

  DateTicks::Ticks serverTimeAtLastSync() const { return serverTimeAtLastSync_; }
  int queriesStarted() const { return queriesStarted_; }

 protected:
  void onCreated() override;
  void onStart() override;
  void onEnabled() override;
  void onFrame() override;
  void onDisabled() override;
  void onDestroyed() override;

 private:
  // One query on a worker thread of its own; the result is read once it is done.
  class QueryTask {
   public:
    QueryTask(std::string server, int port, int timeoutMs);
    ~QueryTask();
    bool done() const { return done_.load(); }
    const std::optional<DateTicks::Ticks>& result() const { return result_; }

   private:
    UdpCanceller canceller_;
    std::optional<DateTicks::Ticks> result_;
    std::atomic<bool> done_{false};
    std::thread thread_;
  };

  engine::Routine PeriodicSync();
  engine::Routine QueryRoutine();
  void Apply(const QueryTask& task);

  DateTicks::Ticks lastSyncTime = 0;
  DateTicks::Ticks serverTimeAtLastSync_ = 0;
  bool isTimeSynced = false;
  DateTicks::Ticks currentTime = 0;
  engine::RoutineHandle syncRoutine;
  std::unique_ptr<QueryTask> periodicTask_;
  std::vector<std::unique_ptr<QueryTask>> forcedTasks_;
  bool duplicate_ = false;
  bool resumeSyncing_ = false;
  int queriesStarted_ = 0;
};
