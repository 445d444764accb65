#include "timesync/NtpTimeClient.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "timesync/NtpPacket.h"

std::optional<DateTicks::Ticks> NtpTimeClient::GetNtpTime(const std::string& server, int port, std::string* error) {
  const auto exchange = NtpPacket::query(server, port, kTimeoutMs);
  if (!exchange.error.empty()) {
    if (error != nullptr) *error = exchange.error;
    return std::nullopt;
  }
  const auto transmit = NtpPacket::transmitOf(exchange.buffer);
  // Half the round trip, to the nearest tick.
  const DateTicks::Ticks roundTrip = exchange.receivedAt - exchange.sentAt;
  return NtpPacket::toTicksWholeMilliseconds(transmit) + (roundTrip + 1) / 2;
}

void NtpTimeClient::onStart() {
  lastSyncTime = engine::Time::realtimeSinceStartup();
  Query();
}

void NtpTimeClient::onFrame() {
  if (engine::Time::realtimeSinceStartup() - lastSyncTime >= syncInterval) Query();
  if (isSynced_ && timeText != nullptr) timeText->setText(DateTicks::formatTimeOfDay(serverTime_));
}

void NtpTimeClient::Query() {
  std::string error;
  const auto time = GetNtpTime(ntpServer, ntpPort, &error);
  // Stamped after the query, failed or not, so that an unreachable server is asked once a second
  // rather than on every frame.
  lastSyncTime = engine::Time::realtimeSinceStartup();
  if (!time) {
    engine::Log::error("NTP sync failed: " + error);
    isSynced_ = false;
    return;
  }
  serverTime_ = *time;
  isSynced_ = true;
}
