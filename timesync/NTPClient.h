#pragma once
// Asks the PC time server (by default its port 6666) for the time every `syncInterval` seconds of
// game time with an NTP request; also takes a short reply that is a date in text. The query runs
// on the main thread and waits up to 3 s for the reply.
#include <cstdint>
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "timesync/DateTicks.h"

class NTPClient : public engine::Component {
  ENGINE_COMPONENT(NTPClient)
 public:
  static constexpr int kReceiveTimeoutMs = 3000;

  std::string serverIp = "127.0.0.1";
  std::int32_t serverPort = 6666;
  float syncInterval = 5.0f;

  static void describe(engine::OperationTable<NTPClient>& ops);

  // The server the operator chose: it stands against the stored address when the client starts. A
  // port of 0 keeps the current one.
  void SetServer(const std::string& ip, std::int32_t port);
  void SyncTimeWithServer();
  DateTicks::Ticks GetServerTime();
  std::string GetSyncStatus() const;

  bool isSynced() const { return isSynced_; }
  DateTicks::Ticks serverTime() const { return serverTime_; }
  DateTicks::Ticks timeOffset() const { return timeOffset_; }

 protected:
  void onStart() override;
  void onEnabled() override;

 private:
  engine::Routine SyncLoop();

  DateTicks::Ticks serverTime_ = 0;
  DateTicks::Ticks timeOffset_ = 0;
  bool isSynced_ = false;
  bool serverChosen_ = false;
  bool hasStarted_ = false;
};
