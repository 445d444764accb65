#include "timesync/FrameTimeSync3.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Time.h"
#include "timesync/MonotonicClock.h"
#include "timesync/TextTimeReply.h"

FrameTimeSync3* FrameTimeSync3::Instance = nullptr;

FrameTimeSync3::~FrameTimeSync3() {
  if (Instance == this) Instance = nullptr;
}

void FrameTimeSync3::describe(engine::OperationTable<FrameTimeSync3>& ops) {
  ops.add("RequestSync", &FrameTimeSync3::RequestSync)
      .add("SetServerIP", &FrameTimeSync3::SetServerIP)
      .add("IsTimeSynced", &FrameTimeSync3::IsTimeSynced);
}

void FrameTimeSync3::onCreated() {
  if (Instance != nullptr && Instance != this) {
    duplicate_ = true;
    object().scene().destroy(object());
    return;
  }
  Instance = this;
  object().scene().keepAcrossReload(object());
}

void FrameTimeSync3::onStart() {
  if (duplicate_) return;
  if (serverIPInputField != nullptr) {
    serverIPInputField->onValueChanged().addListener([this](const std::string& text) {
      serverIP = text;
      engine::Log::error("Server IP changed to: " + text);
    });
  }
  clientTimeBase = MonotonicClock::seconds();
  StartSync();
  Info("时间同步客户端已启动");
}

void FrameTimeSync3::onDestroyed() {
  attempt_.reset();
  if (Instance == this) Instance = nullptr;
}

void FrameTimeSync3::onFrame() {
  if (duplicate_) return;
  PollAttempt();
  const double now = MonotonicClock::seconds();
  if (isSynced) serverTime = static_cast<float>(now - clientTimeBase);
  if (!syncing() && now - lastSyncTimeForFrame >= syncInterval) {
    clientTimeBase = now;
    StartSync();
  }
  if (showDebugInfo && debugText != nullptr) debugText->setText(DebugText());
}

// A client that is off sends nothing: its next periodic sync, once it is on again, asks.
void FrameTimeSync3::RequestSync() {
  if (!isActiveAndEnabled()) return;
  clientTimeBase = MonotonicClock::seconds();
  StartSync();
}

void FrameTimeSync3::SetServerIP(const std::string& ip) {
  serverIP = ip;
  // A sync in flight was for the old address.
  attempt_.reset();
  RequestSync();
}

void FrameTimeSync3::SetServer(const std::string& ip, std::int32_t port) {
  if (port > 0) serverPort = port;
  SetServerIP(ip);
}

void FrameTimeSync3::onDisabled() { attempt_.reset(); }

void FrameTimeSync3::StartSync() {
  if (syncing()) return;
  retry_ = 0;
  StartAttempt();
}

void FrameTimeSync3::StartAttempt() {
  const auto server = UdpPeer::fromLiteral(serverIP, serverPort);
  if (!server) {
    // Names are not looked up: the lookup would hold the main thread.
    AttemptFailed("无效的服务器IP地址: " + serverIP);
    return;
  }
  auto attempt = std::make_unique<Attempt>();
  attempt->server = *server;
  attempt->startedAt = MonotonicClock::seconds();
  constexpr std::string_view request = "TIME_SYNC";
  if (!attempt->socket.open() || !attempt->socket.send(*server, {reinterpret_cast<const std::uint8_t*>(request.data()), request.size()})) {
    const std::string error = attempt->socket.error();
    AttemptFailed(error);
    return;
  }
  attempt_ = std::move(attempt);
  // A server on the same machine may have answered already.
  PollAttempt();
}

void FrameTimeSync3::PollAttempt() {
  if (!attempt_) return;
  if (!attempt_->socket.tryReceive(attempt_->server)) {
    if (MonotonicClock::seconds() - attempt_->startedAt >= kReceiveTimeoutSeconds) {
      attempt_.reset();
      AttemptFailed("the receive timed out");
    }
    return;
  }
  const auto reply = attempt_->socket.reply();
  attempt_.reset();
  if (reply.size() < 8) {
    AttemptFailed("无效的服务器响应");
    return;
  }
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | reply[static_cast<std::size_t>(i)];
  const auto n = static_cast<std::int64_t>(bits);
  clientTimeBase = MonotonicClock::seconds();
  serverTime = 0.0f;
  isSynced = true;
  if (retry_ > 0) lastError.clear();
  Info("同步成功! 服务器时间: " + FormatSeconds(static_cast<float>(n) / 1e7f));
  SyncEnded();
}

void FrameTimeSync3::AttemptFailed(const std::string& message) {
  lastError = message;
  Info("同步错误: " + message);
  if (retry_ < maxRetries) {
    ++retry_;
    Info(fmt::format("重试同步 ({}/{})...", retry_, maxRetries));
    StartAttempt();
    return;
  }
  if (maxRetries > 0) {
    isSynced = false;
    Info("同步失败，已达到最大重试次数");
  }
  SyncEnded();
}

void FrameTimeSync3::SyncEnded() {
  // The next periodic sync starts an interval after this one ended.
  lastSyncTimeForFrame = MonotonicClock::seconds();
}

void FrameTimeSync3::Info(const std::string& text) const {
  if (showDebugInfo) engine::Log::info("[TimeSync] " + text);
}

std::string FrameTimeSync3::FormatSeconds(float s) {
  const auto hours = static_cast<int>(s / 3600.0f);
  const auto minutes = static_cast<int>(std::fmod(s, 3600.0f) / 60.0f);
  const auto seconds = static_cast<int>(std::fmod(s, 60.0f));
  const auto ms = static_cast<int>((s - std::floor(s)) * 1000.0f);
  return fmt::format("{:02}:{:02}:{:02}.{:03}", hours, minutes, seconds, ms);
}

std::string FrameTimeSync3::DebugText() const {
  std::string text = fmt::format("时钟同步状态:\n同步状态: {}\n服务器时间: {}\n本机时间: {:.3f}\n服务器IP: {}\n", isSynced ? "✅ 已同步" : "❌ 未同步",
                                 FormatSeconds(serverTime), engine::Time::realtimeSinceStartup(), serverIP);
  if (!lastError.empty()) text += "错误: " + lastError + "\n";
  return text;
}
