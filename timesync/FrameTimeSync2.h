#pragma once
// Keeps an estimate of a time server's clock with the text command "TIME_SYNC_REQUEST", sent from
// a worker thread: a failed exchange is retried with a growing pause, too many failed syncs in a
// row start a broadcast discovery ("TIME_SERVER_DISCOVER"), and on Wi-Fi the client syncs less
// often and waits longer. Between replies the estimate counts on from the last reply once per
// frame. One instance per application.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Text.h"
#include "timesync/DateTicks.h"
#include "timesync/SyncWorker.h"
#include "timesync/UdpExchange.h"
#include "timesync/WakeSignal.h"

class FrameTimeSync2 : public engine::Component {
  ENGINE_COMPONENT(FrameTimeSync2)
 public:
  static constexpr int kWorkerWaitMs = 5000;
  static constexpr int kBufferBytes = 65536;

  // The scene's until the client starts; later changed only through SetServerIP or SetServer, which
  // hand them to the worker under the component lock.
  std::string serverIP = "127.0.0.1";
  std::int32_t serverPort = 6666;
  bool autoDiscoverServer = true;
  float discoveryTimeout = 3.0f;
  float syncInterval = 1.0f;
  bool compensateNetworkDelay = true;
  std::int32_t maxRetries = 3;
  float retryDelay = 0.5f;
  bool enableWiFiOptimizations = true;
  float wifiSyncInterval = 2.0f;
  bool showDebugInfo = true;
  engine::Text* debugText = nullptr;
  // The first address discovery broadcasts to. The loopback broadcast address keeps a default run
  // on this machine; on the PC's network it is the limited broadcast address 255.255.255.255.
  std::string broadcastAddress = "127.255.255.255";

  FrameTimeSync2() = default;
  FrameTimeSync2(const FrameTimeSync2&) = delete;
  FrameTimeSync2& operator=(const FrameTimeSync2&) = delete;
  ~FrameTimeSync2() override;

  static FrameTimeSync2* instance;
  // The registered instance, else the first in the scene, else a new "TimeSyncManager" object.
  static FrameTimeSync2& Instance();
  static void describe(engine::OperationTable<FrameTimeSync2>& ops);

  void RequestSync();
  void ForceResync();
  void SetServerIP(const std::string& ip);
  // SetServerIP with a port as well (0 keeps the current one).
  void SetServer(const std::string& ip, std::int32_t port);
  std::string GetServerIP();
  DateTicks::Ticks GetServerTime();
  bool IsTimeSynced();
  std::int64_t GetNetworkDelay() const { return networkDelay.load(); }

  std::vector<std::string> GetBroadcastAddresses();
  void DetectNetwork();
  bool isOnWiFiNow() const { return isOnWiFi.load(); }
  int consecutiveFailureCount();
  float progress();
  bool discovering() const { return discovering_; }
  int syncsDone() const { return syncsDone_.load(); }
  std::string DebugText();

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
  void Sync();
  void HandleFailedSync();
  void RefreshDebugText();
  void UpdateInterval();
  void SetSyncEvent();
  engine::Routine Discover();
  engine::Routine NetworkMonitor();

  // Guarded by lock_: what a successful exchange writes, and the server's address.
  std::mutex lock_;
  DateTicks::Ticks serverTime = 0;
  bool isSynced = false;
  DateTicks::Ticks lastSyncServerTime = 0;
  double lastReplyRealTime = 0.0;
  int consecutiveFailures = 0;

  std::atomic<std::int64_t> networkDelay{1};
  double lastSyncRealTime = 0.0;  // main thread
  float syncProgress = 0.0f;      // main thread
  std::atomic<bool> isOnWiFi{false};

  WakeSignal syncEvent{WakeSignal::Reset::Auto};
  SyncWorker worker_{syncEvent};
  std::atomic<int> failedSyncs_{0};
  std::atomic<int> syncsDone_{0};
  bool discovering_ = false;
};
