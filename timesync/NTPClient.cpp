#include "timesync/NTPClient.h"

#include <string_view>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "timesync/NtpPacket.h"
#include "timesync/UdpExchange.h"

void NTPClient::describe(engine::OperationTable<NTPClient>& ops) {
  ops.add("SyncTimeWithServer", &NTPClient::SyncTimeWithServer).add("GetSyncStatus", &NTPClient::GetSyncStatus);
}

void NTPClient::onStart() {
  // The stored address is where the client starts from, unless a server was chosen for it.
  if (!serverChosen_ && engine::Preferences::hasKey("NtpServerIp")) serverIp = engine::Preferences::getString("NtpServerIp");
  hasStarted_ = true;
  startRoutine(SyncLoop());
}

// Turned on again: the query routine, stopped when the client was switched off, runs again.
void NTPClient::onEnabled() {
  if (hasStarted_) startRoutine(SyncLoop());
}

void NTPClient::SetServer(const std::string& ip, std::int32_t port) {
  serverIp = ip;
  if (port > 0) serverPort = port;
  serverChosen_ = true;
}

engine::Routine NTPClient::SyncLoop() {
  while (true) {
    co_await engine::waitSeconds(syncInterval);
    SyncTimeWithServer();
  }
}

void NTPClient::SyncTimeWithServer() {
  const auto server = UdpPeer::fromLiteral(serverIp, serverPort);
  if (!server) {
    engine::Log::error("Time sync failed: \"" + serverIp + "\" is not an IP address");
    isSynced_ = false;
    return;
  }
  UdpExchange exchange;
  const auto request = NtpPacket::request();
  if (!exchange.open() || !exchange.send(*server, request) ||
      exchange.receive(*server, kReceiveTimeoutMs) != UdpExchange::Outcome::Reply) {
    engine::Log::error("Time sync failed: " + exchange.error());
    isSynced_ = false;
    return;
  }
  const auto& reply = exchange.reply();
  if (reply.size() >= NtpPacket::kSize) {
    const std::span<const std::uint8_t, NtpPacket::kSize> packet(reply.data(), NtpPacket::kSize);
    if (const std::string rejection = NtpPacket::rejectionOf(packet); !rejection.empty()) {
      // A failed query like any other; the last good server time and offset stay.
      engine::Log::error("Time sync failed: " + rejection);
      isSynced_ = false;
      return;
    }
    const auto transmit = NtpPacket::transmitOf(packet);
    serverTime_ = NtpPacket::toTicksRounded(transmit);
    timeOffset_ = serverTime_ - DateTicks::utcNow();
    isSynced_ = true;
    GetServerTime();
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(reply.data()), reply.size());
  const auto date = DateTicks::parse(text);
  if (!date) {
    engine::Log::error("Failed to parse time data from server response");
    return;
  }
  isSynced_ = true;
  serverTime_ = *date;
  timeOffset_ = *date - DateTicks::utcNow();
  engine::Log::info(fmt::format("时间同步成功(简版)! 服务器时间: {}, 偏移: {}ms", DateTicks::format(*date), DateTicks::milliseconds(timeOffset_)));
}

DateTicks::Ticks NTPClient::GetServerTime() {
  const DateTicks::Ticks local = DateTicks::localNow();
  if (!isSynced_) {
    engine::Log::warning("时间未同步，使用本地时间");
    return local;
  }
  engine::Log::error("Current time after sync: " + DateTicks::format(local) + DateTicks::formatOffset(timeOffset_));
  return local + timeOffset_;
}

std::string NTPClient::GetSyncStatus() const {
  if (!isSynced_) return "未同步";
  return fmt::format("已同步\n偏移: {:.2f}ms", DateTicks::milliseconds(timeOffset_));
}
