#pragma once
// The smaller worker-thread client of the "TIME_SYNC_REQUEST" command: one exchange per
// `syncInterval` of real time, no retries, no discovery. Between replies its estimate counts on
// from the last reply.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "timesync/DateTicks.h"
#include "timesync/SyncWorker.h"
#include "timesync/UdpExchange.h"
#include "timesync/WakeSignal.h"

class FrameTimeSync : public engine::Component {
  ENGINE_COMPONENT(FrameTimeSync)
 public:
  static constexpr int kReceiveTimeoutMs = 2000;
  static constexpr int kWorkerWaitMs = 5000;

  // The scene's until the client starts; later changed only through SetServer, which hands them to
  // the worker under the component lock.
  std::string serverIP = "127.0.0.1";
  std::int32_t serverPort = 6666;
  float syncInterval = 1.0f;
  bool compensateNetworkDelay = true;

  FrameTimeSync() = default;
  FrameTimeSync(const FrameTimeSync&) = delete;
  FrameTimeSync& operator=(const FrameTimeSync&) = delete;
  ~FrameTimeSync() override;

  static FrameTimeSync* instance;
  static void describe(engine::OperationTable<FrameTimeSync>& ops);

  void RequestSync();
  // A new server (a port of 0 keeps the current one), taken by the next exchange.
  void SetServer(const std::string& ip, std::int32_t port);
  std::string GetServerIP();
  // The last reply's server time, counted on by the real time since it arrived.
  DateTicks::Ticks GetServerTime();
  bool IsTimeSynced();
  std::int64_t GetNetworkDelay() const { return networkDelay.load(); }
  std::string GetSyncStatus();
  int exchangesDone() const { return exchangesDone_.load(); }

 protected:
  void onCreated() override;
  void onStart() override;
  void onEnabled() override;
  void onFrame() override;
  void onDisabled() override;
  void onQuit() override;
  void onDestroyed() override;

 private:
  void Worker();
  void Exchange();

  std::mutex lock_;
  DateTicks::Ticks serverTime = 0;
  double lastReplyRealTime = 0.0;
  bool isSynced = false;
  std::atomic<std::int64_t> networkDelay{1};
  double lastSyncRealTime = 0.0;

  WakeSignal syncEvent{WakeSignal::Reset::Auto};
  SyncWorker worker_{syncEvent};
  std::atomic<int> exchangesDone_{0};
};
