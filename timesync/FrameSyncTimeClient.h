#pragma once
// Keeps an estimate of a PC time server's UTC clock over a small binary UDP protocol: full syncs
// (every `fullSyncInterval` seconds of game time, and on request), quick adjusts (when the worker
// wakes without a request), and optional broadcast discovery. Exchanges run on a worker thread of
// its own; the estimate advances once per frame on the main thread, and what the worker learned
// (success, failure, values to store) is handed to the main thread, which raises the notification
// lists and writes the preferences.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Operations.h"
#include "engine/Scene.h"
#include "timesync/CircularBuffer.h"
#include "timesync/DateTicks.h"
#include "timesync/SyncWorker.h"
#include "timesync/UdpExchange.h"
#include "timesync/WakeSignal.h"

class FrameSyncTimeClient : public engine::Component {
  ENGINE_COMPONENT(FrameSyncTimeClient)
 public:
  static constexpr int kFullSyncTimeoutMs = 2000;
  static constexpr int kQuickAdjustTimeoutMs = 1000;
  static constexpr int kDiscoveryTimeoutMs = 1000;
  static constexpr int kWorkerWaitMs = 1000;

  // The server and discovery settings are the scene's until the client starts; later they change
  // only through SetServer and SetDiscovery, which hand them to the worker under syncLock.
  std::string serverIp = "127.0.0.1";
  std::int32_t serverPort = 6666;
  // Where discovery broadcasts go. The loopback broadcast address keeps a default run on this
  // machine; a headset on the PC's network sets the limited broadcast address 255.255.255.255.
  std::string discoveryAddress = "127.255.255.255";
  bool autoDiscoverServer = false;
  float fullSyncInterval = 2.0f;
  float quickAdjustInterval = 0.2f;
  std::int32_t syncHistorySize = 10;
  bool compensateNetworkDelay = true;
  engine::Event<> onTimeSynced;
  engine::Event<> onSyncFailed;

  FrameSyncTimeClient() = default;
  FrameSyncTimeClient(const FrameSyncTimeClient&) = delete;
  FrameSyncTimeClient& operator=(const FrameSyncTimeClient&) = delete;
  ~FrameSyncTimeClient() override;

  static void describe(engine::OperationTable<FrameSyncTimeClient>& ops);

  DateTicks::Ticks GetServerTime();
  DateTicks::Ticks GetTimeOffset();
  bool IsTimeSynced() const { return isSynced.load(); }
  std::int64_t GetAverageNetworkDelay() const { return averageRoundTripTime.load(); }
  void RequestSync();
  void RequestQuickAdjust();
  std::string GetSyncStatus();
  void SetServerAddress(const std::string& ip);
  // SetServerAddress with a port as well (0 keeps the current one).
  void SetServer(const std::string& ip, std::int32_t port);
  // Discovery on or off and, when not empty, where it broadcasts.
  void SetDiscovery(bool on, const std::string& address);
  void ForceFullSync();

  // The last exchange's figures for the panel: the unsmoothed offset and the round trip.
  DateTicks::Ticks lastMeasuredOffset() const { return lastMeasuredOffset_.load(); }
  std::int64_t lastRoundTrip() const { return lastRoundTrip_.load(); }
  int fullSyncsDone() const { return fullSyncsDone_.load(); }
  int quickAdjustsDone() const { return quickAdjustsDone_.load(); }
  std::string currentServerIp();

  // The weighted average of round trips, oldest first: the oldest weighs 1, each later one 0.9 of
  // the one before; every term is truncated, the result clamped to 1..1000 ms.
  static std::int64_t weightedAverage(const std::vector<std::int64_t>& oldestFirst);
  // The smoothing steps of a full sync (single precision) and of a quick adjust (double).
  static DateTicks::Ticks smoothFull(DateTicks::Ticks measured, DateTicks::Ticks current);
  static DateTicks::Ticks smoothQuick(DateTicks::Ticks measured, DateTicks::Ticks current);

 protected:
  void onCreated() override;
  void onStart() override;
  void onEnabled() override;
  void onFrame() override;
  void onDisabled() override;
  void onQuit() override;
  void onDestroyed() override;

 private:
  enum class Outcome { Synced, Failed };
  // What the worker reads of the settings, taken together under syncLock.
  struct Settings {
    std::string serverIp;
    std::int32_t serverPort = 0;
    bool autoDiscoverServer = false;
    std::string discoveryAddress;
  };
  Settings settings();

  void Worker();
  void RunCycle();
  void Discover(const Settings& settings);
  void FullSync(const UdpPeer& server);
  void QuickAdjust(const UdpPeer& server);
  void RecordRoundTrip(std::int64_t milliseconds);
  void Leave(Outcome outcome);
  void SetSyncRequest();

  // Guarded by syncLock.
  DateTicks::Ticks timeOffset = 0;
  DateTicks::Ticks lastFrameServerTime = 0;
  double lastFrameLocalTime = 0.0;
  bool isSyncing = false;
  std::mutex syncLock;

  // Main thread only.
  float lastFullSyncTime = 0.0f;
  float lastQuickSyncTime = 0.0f;

  std::atomic<bool> isSynced{false};
  std::atomic<std::int64_t> averageRoundTripTime{50};
  std::unique_ptr<CircularBuffer<std::int64_t>> roundTripTimes;
  std::atomic<bool> fullSyncPending{false};

  WakeSignal syncRequest{WakeSignal::Reset::Manual};
  SyncWorker worker_{syncRequest};

  std::mutex outcomesMutex_;
  std::vector<Outcome> outcomes_;

  std::atomic<DateTicks::Ticks> lastMeasuredOffset_{0};
  std::atomic<std::int64_t> lastRoundTrip_{0};
  std::atomic<int> fullSyncsDone_{0};
  std::atomic<int> quickAdjustsDone_{0};
};
