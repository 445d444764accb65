#pragma once
// Asks an NTP server for the time once a second of real time on the main thread and shows it on a
// panel text, corrected by half the round trip.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Scene.h"
#include "engine/panels/Text.h"
#include "timesync/DateTicks.h"

class NtpTimeClient : public engine::Component {
  ENGINE_COMPONENT(NtpTimeClient)
 public:
  static constexpr int kTimeoutMs = 5000;

  std::string ntpServer = "127.0.0.1";
  std::int32_t ntpPort = 123;
  float syncInterval = 1.0f;
  engine::Text* timeText = nullptr;

  // One blocking query; nothing when it failed (`error` then says why). A failure is never passed
  // off as the server's time.
  static std::optional<DateTicks::Ticks> GetNtpTime(const std::string& server, int port, std::string* error = nullptr);

  // One query now: the time shown on success, "NTP sync failed: " and the reason otherwise.
  void Query();

  bool isSynced() const { return isSynced_; }
  DateTicks::Ticks serverTime() const { return serverTime_; }

 protected:
  void onStart() override;
  void onFrame() override;

 private:

  DateTicks::Ticks serverTime_ = 0;
  double lastSyncTime = 0.0;
  bool isSynced_ = false;
};
