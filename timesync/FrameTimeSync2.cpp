/*
 * Keeps an estimate of the server's clock that onFrame recomputes from the last good reply.
 * RequestSync sets an event; on the worker, Sync makes up to maxRetries attempts and either stores
 * a new base under lock_ or throws, which Worker counts in failedSyncs_. onFrame collects that
 * count for HandleFailedSync, which after enough failures in a row starts the Discover routine; a
 * server found there goes into serverIP and the worker is woken. NetworkMonitor polls the
 * connection type alongside. The worker must be started before RequestSync and NetworkMonitor, as
 * both end at once without it.
 */
#include "timesync/FrameTimeSync2.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "platform/AndroidNetwork.h"
#include "timesync/MonotonicClock.h"
#include "timesync/TextTimeReply.h"

using DateTicks::Ticks;

namespace {

constexpr std::string_view kRequest = "TIME_SYNC_REQUEST";
constexpr std::string_view kDiscover = "TIME_SERVER_DISCOVER";

// A socket error or time-out: retried with its own warning.
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const char* trueFalse(bool value) { return value ? "True" : "False"; }

// A view, not a copy: the text must outlive the send. The length comes from the view, so no
// terminating zero is sent and kRequest goes out as 17 bytes.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

FrameTimeSync2* FrameTimeSync2::instance = nullptr;

FrameTimeSync2::~FrameTimeSync2() {
  worker_.stop();
  if (instance == this) instance = nullptr;
}

// Falls back in steps: the registered instance, then a component already in the scene, and only
// then a new object, which is kept across reloads like any other holder of this client.
FrameTimeSync2& FrameTimeSync2::Instance() {
  if (instance != nullptr) return *instance;
  engine::Scene& scene = engine::Engine::current().scene();
  if (auto* found = scene.findComponent<FrameTimeSync2>()) return *found;
  engine::SceneObject& holder = scene.create("TimeSyncManager");
  scene.keepAcrossReload(holder);
  return holder.addComponent<FrameTimeSync2>();
}

void FrameTimeSync2::describe(engine::OperationTable<FrameTimeSync2>& ops) {
  ops.add("RequestSync", &FrameTimeSync2::RequestSync)
      .add("ForceResync", &FrameTimeSync2::ForceResync)
      .add("SetServerIP", &FrameTimeSync2::SetServerIP)
      .add("GetServerIP", &FrameTimeSync2::GetServerIP)
      .add("IsTimeSynced", &FrameTimeSync2::IsTimeSynced)
      .add("GetNetworkDelay", &FrameTimeSync2::GetNetworkDelay);
}

void FrameTimeSync2::onCreated() {
  instance = this;
  object().scene().keepAcrossReload(object());
}

void FrameTimeSync2::onStart() {
  // Comes before the worker starts because Sync picks its receive time-out by isOnWiFi.
  DetectNetwork();
  const double now = MonotonicClock::seconds();
  {
    std::lock_guard lock(lock_);
    serverTime = lastSyncServerTime = DateTicks::localNow();
    lastReplyRealTime = now;
  }
  lastSyncRealTime = now;
  worker_.start([this] { Worker(); });
  RequestSync();
  startRoutine(NetworkMonitor());
}

// Turned on again: the worker and the network monitor stopped when the client was switched off
// run again.
void FrameTimeSync2::onEnabled() {
  if (!worker_.resume()) return;
  RequestSync();
  startRoutine(NetworkMonitor());
}

// A client that is off sends nothing; a discovery under way ended with the object's routines.
void FrameTimeSync2::onDisabled() {
  worker_.stop();
  // The ended routine can no longer clear this itself, and while it is set HandleFailedSync starts
  // no discovery.
  discovering_ = false;
}

void FrameTimeSync2::onFrame() {
  const double r = MonotonicClock::seconds();
  {
    std::lock_guard lock(lock_);
    // Counted from the moment the reply arrived: a base stamped at the request would run the
    // estimate ahead by the round trip and by any retry pauses.
    const double e = r - lastReplyRealTime;
    if (isSynced && e > 0.0) {
      const double c = compensateNetworkDelay ? static_cast<double>(networkDelay.load()) / 2000.0 : 0.0;
      const double f = std::clamp(1.0 - e / syncInterval, 0.0, 1.0);
      // Worked out from the fixed base in each frame, so the rounding to whole milliseconds does
      // not add up. Example: with a delay of 40 ms, an interval of 1 s and e = 0.25, c is 0.02 and
      // f is 0.75, which adds 0.265 s; the delay term fades to nothing by the end of the interval.
      serverTime = DateTicks::addSeconds(lastSyncServerTime, static_cast<float>(e + c * f));
    } else {
      serverTime = DateTicks::localNow();
    }
  }
  syncProgress = std::min(1.0f, static_cast<float>((r - lastSyncRealTime) / syncInterval));
  const float interval = isOnWiFi && enableWiFiOptimizations ? wifiSyncInterval : syncInterval;
  if (r - lastSyncRealTime >= interval) RequestSync();
  // The worker only counts its failures; they are handled here because that starts routines and
  // sets text. One call for each failure keeps consecutiveFailures exact when several fall between
  // two frames.
  for (int n = failedSyncs_.exchange(0); n > 0; --n) HandleFailedSync();
  if (showDebugInfo) RefreshDebugText();
}

void FrameTimeSync2::onQuit() { worker_.stop(); }

void FrameTimeSync2::onDestroyed() {
  worker_.stop();
  if (instance == this) instance = nullptr;
}

void FrameTimeSync2::RequestSync() {
  if (!worker_.running()) return;
  lastSyncRealTime = MonotonicClock::seconds();
  syncProgress = 0.0f;
  SetSyncEvent();
}

void FrameTimeSync2::ForceResync() {
  {
    std::lock_guard lock(lock_);
    isSynced = false;
    consecutiveFailures = 0;
  }
  RequestSync();
}

void FrameTimeSync2::SetServerIP(const std::string& ip) { SetServer(ip, 0); }

// A new server starts over: not synced, no failures counted against it.
void FrameTimeSync2::SetServer(const std::string& ip, std::int32_t port) {
  {
    // The block ends before ForceResync, which takes the same lock.
    std::lock_guard lock(lock_);
    serverIP = ip;
    if (port > 0) serverPort = port;
  }
  ForceResync();
}

std::string FrameTimeSync2::GetServerIP() {
  std::lock_guard lock(lock_);
  return serverIP;
}

DateTicks::Ticks FrameTimeSync2::GetServerTime() {
  std::lock_guard lock(lock_);
  return serverTime;
}

bool FrameTimeSync2::IsTimeSynced() {
  std::lock_guard lock(lock_);
  return isSynced;
}

int FrameTimeSync2::consecutiveFailureCount() {
  std::lock_guard lock(lock_);
  return consecutiveFailures;
}

float FrameTimeSync2::progress() { return syncProgress; }

void FrameTimeSync2::SetSyncEvent() {
  syncEvent.set();
}

void FrameTimeSync2::Worker() {
  while (worker_.running()) {
    // Auto-reset: any number of requests during a sync cause one more sync.
    syncEvent.waitFor(std::chrono::milliseconds(kWorkerWaitMs));
    if (!worker_.running()) break;
    try {
      Sync();
    } catch (const std::exception& e) {
      // An exception during a stop is not a failed sync, so it is neither logged nor counted.
      if (worker_.canceller()->cancelled()) break;
      engine::Log::error(std::string("Sync error: ") + e.what());
      // One count for the whole Sync, however many attempts it made.
      ++failedSyncs_;
    }
  }
}

void FrameTimeSync2::Sync() {
  UdpExchange exchange;
  if (!exchange.open()) throw std::runtime_error(exchange.error());
  exchange.setBufferSizes(kBufferBytes);
  const int timeoutMs = isOnWiFi ? 3000 : 1500;

  std::string ip;
  std::int32_t port = 0;
  {
    // Copied so that a slow name lookup or exchange does not hold the lock that onFrame needs.
    std::lock_guard lock(lock_);
    ip = serverIP;
    port = serverPort;
  }
  auto server = UdpPeer::fromLiteral(ip, port);
  if (!server) {
    engine::Log::warning("无效的服务器IP: " + ip + "，尝试DNS解析");
    std::string error;
    server = UdpPeer::resolve(ip, port, error);
    if (!server) throw std::runtime_error("无法解析服务器地址: " + ip);
    const std::string resolved = server->text();
    {
      std::lock_guard lock(lock_);
      // The numeric address replaces the name, so later syncs skip the lookup and GetServerIP
      // returns the address.
      serverIP = resolved;
    }
    engine::Log::info("DNS解析成功，使用IP: " + resolved);
  }

  std::string lastError;
  // maxRetries includes the first attempt: with 3, k runs over 0, 1 and 2. All attempts share one
  // socket.
  for (int k = 0; k < maxRetries; ++k) {
    if (k > 0) {
      engine::Log::info(fmt::format("重试同步 ({}/{})", k, maxRetries));
      // The pause grows with each attempt: a retryDelay of 0.5 waits 500 ms before the second and
      // 1000 ms before the third.
      const auto pauseMs = static_cast<int>(retryDelay * 1000.0f * static_cast<float>(k));
      // The pause waits on the quit signal, so quitting never sits out a retry.
      if (exchange.receive(UdpPeer{}, pauseMs, worker_.canceller()) == UdpExchange::Outcome::Cancelled) return;
    }
    try {
      const double t0 = MonotonicClock::seconds();
      if (!exchange.send(*server, bytesOf(kRequest))) throw NetworkError(exchange.error());
      const auto outcome = exchange.receive(*server, timeoutMs, worker_.canceller());
      if (outcome == UdpExchange::Outcome::Cancelled) return;
      if (outcome != UdpExchange::Outcome::Reply) throw NetworkError(exchange.error());
      const double t1 = MonotonicClock::seconds();
      const auto& reply = exchange.reply();
      // Thrown inside the try, so a short reply uses up one attempt and the loop goes on. The
      // NetworkError handler has to stand before the std::exception one, which would otherwise
      // catch both.
      if (reply.size() < 40) throw std::runtime_error(fmt::format("响应数据长度不足: {}/40 字节", reply.size()));
      // Round trips on the monotonic clock: a wall clock stepped meanwhile would distort them.
      const auto delay = static_cast<std::int64_t>((t1 - t0) * 1000.0);
      networkDelay = delay;
      const TextTimeReply parsed = TextTimeReply::read(reply, 8);
      Ticks serverNow = parsed.serverTicks;
      if (compensateNetworkDelay) serverNow += (delay / 2) * DateTicks::kTicksPerMillisecond;
      {
        std::lock_guard lock(lock_);
        isSynced = true;
        // Base and arrival stamp change under one lock; split, onFrame could add the time since
        // the old reply to the new base.
        serverTime = lastSyncServerTime = serverNow;
        lastReplyRealTime = MonotonicClock::seconds();
        consecutiveFailures = 0;
      }
      ++syncsDone_;
      if (k > 0) engine::Log::info(fmt::format("同步成功 (重试 {} 次), 延迟: {}ms", k, delay));
      return;
    } catch (const NetworkError& e) {
      lastError = e.what();
      engine::Log::warning(fmt::format("网络错误 (尝试 {}/{}): {}", k + 1, maxRetries, lastError));
    } catch (const std::exception& e) {
      lastError = e.what();
      engine::Log::warning(fmt::format("同步失败 (尝试 {}/{}): {}", k + 1, maxRetries, lastError));
    }
  }
  // Ends in Worker's handler, which turns it into a counted failure.
  throw std::runtime_error(fmt::format("同步失败，已达到最大重试次数 ({})。最后错误: {}", maxRetries, lastError));
}

void FrameTimeSync2::HandleFailedSync() {
  int failures = 0;
  {
    std::lock_guard lock(lock_);
    // Success, ForceResync and a discovered server set this back to 0. With maxRetries at 3,
    // discovery starts on the fourth failed sync in a row, and again on a later failure if it
    // found nothing.
    failures = ++consecutiveFailures;
    isSynced = false;
  }
  // One discovery at a time: a second one would only repeat the first one's broadcasts.
  if (failures > maxRetries && autoDiscoverServer && !discovering_) {
    engine::Log::warning(fmt::format("连续同步失败 {} 次，尝试自动发现服务器...", failures));
    startRoutine(Discover());
  }
  // Called with the lock released, since DebugText takes it.
  RefreshDebugText();
}

engine::Routine FrameTimeSync2::Discover() {
  if (!autoDiscoverServer) co_return;
  discovering_ = true;
  engine::Log::info(fmt::format("开始服务器发现 (超时: {}秒)...", discoveryTimeout));
  auto socket = std::make_unique<UdpExchange>(true);
  socket->setBufferSizes(kBufferBytes);
  // A named list rather than a temporary in the loop head: the loop suspends, and GCC 12 keeps such
  // temporaries badly across a suspension.
  const std::vector<std::string> addresses = GetBroadcastAddresses();
  for (const std::string& address : addresses) {
    co_await engine::waitSeconds(0.1);
    const auto target = UdpPeer::fromLiteral(address, serverPort);
    if (!target || !socket->send(*target, bytesOf(kDiscover))) {
      engine::Log::error("服务器发现失败: " + (target ? socket->error() : address));
      discovering_ = false;
      co_return;
    }
    engine::Log::info("已向 " + address + " 发送发现请求");
  }
  const Ticks until = DateTicks::addSeconds(DateTicks::localNow(), discoveryTimeout);
  // The address is a mere placeholder, and a valid literal, so the dereference holds; the receive
  // below goes by the port.
  const auto fromServerPort = *UdpPeer::fromLiteral("0.0.0.0", serverPort);
  // Polls every 0.1 s instead of blocking, because a routine shares its thread with the frames.
  // The first reply that is not empty ends the search.
  while (DateTicks::localNow() <= until) {
    // Any host may answer, but only from the time server's port.
    if (socket->tryReceive(fromServerPort, true) && !socket->reply().empty()) {
      const auto& reply = socket->reply();
      std::string text(reply.begin(), reply.end());
      // For an all-blank reply the first erase empties the text; the second then gets npos + 1,
      // which is 0, and erases nothing. The text is used for the log only.
      text.erase(0, text.find_first_not_of(" \t\r\n"));
      text.erase(text.find_last_not_of(" \t\r\n") + 1);
      const std::string found = socket->sender().text();
      engine::Log::info(fmt::format("发现服务器: {}:{}, 响应: {}", found, ntohs(socket->sender().address.sin_port), text));
      {
        std::lock_guard lock(lock_);
        serverIP = found;
        consecutiveFailures = 0;
        if (debugText != nullptr) debugText->setText(debugText->text() + "\n🔍 自动发现服务器: " + found);
      }
      // Wakes the worker directly, leaving lastSyncRealTime and so the periodic schedule alone.
      SetSyncEvent();
      discovering_ = false;
      co_return;
    }
    co_await engine::waitSeconds(0.1);
  }
  engine::Log::warning("服务器发现超时，未找到可用服务器");
  discovering_ = false;
}

std::vector<std::string> FrameTimeSync2::GetBroadcastAddresses() {
  // The configured address comes first and remains the result when the WiFi lookup fails.
  std::vector<std::string> addresses{broadcastAddress};
  try {
    const auto context = android::Context::getApplicationContext(AndroidActivity::current());
    const auto wifi = context.getWifiService(android::kWifiService);
    const auto info = wifi.getConnectionInfo();
    if (info && info->getIpAddress() != 0) {
      const auto ip = static_cast<std::uint32_t>(info->getIpAddress());
      addresses.push_back(fmt::format("{}.{}.{}.255", ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF));
    }
  } catch (const std::exception& e) {
    engine::Log::warning(std::string("获取广播地址失败: ") + e.what());
  }
  std::vector<std::string> unique;
  for (const auto& a : addresses)
    if (std::find(unique.begin(), unique.end(), a) == unique.end()) unique.push_back(a);
  return unique;
}

void FrameTimeSync2::DetectNetwork() {
  try {
    const auto context = android::Context::getApplicationContext(AndroidActivity::current());
    const bool w = context.getWifiService(android::kWifiService).isWifiEnabled();
    bool c = false;
    // WiFi that is switched on may still not carry the traffic, so the active network has to be of
    // the WiFi type as well. Without one, active is empty and c stays false.
    if (w) {
      const auto active = context.getConnectivityService(android::kConnectivityService).getActiveNetworkInfo();
      c = active && active->getType() == android::kTypeWifi;
    }
    isOnWiFi = w && c;
    engine::Log::info(fmt::format("网络检测: WiFi启用={}, 已连接WiFi={}, isOnWiFi={}", trueFalse(w), trueFalse(c), trueFalse(isOnWiFi)));
  } catch (const std::exception& e) {
    engine::Log::warning(std::string("网络检测失败: ") + e.what());
    // When the state cannot be read, the client behaves as if off WiFi.
    isOnWiFi = false;
  }
}

engine::Routine FrameTimeSync2::NetworkMonitor() {
  while (worker_.running()) {
    // DetectNetwork overwrites isOnWiFi, so the old value is kept for the comparison; only a
    // change adjusts the interval and forces a resync.
    const bool before = isOnWiFi;
    DetectNetwork();
    if (before != isOnWiFi) {
      engine::Log::info(fmt::format("网络类型变更: {} -> {}", before ? "WiFi" : "移动网络", isOnWiFi ? "WiFi" : "移动网络"));
      UpdateInterval();
      ForceResync();
    }
    co_await engine::waitSeconds(5.0);
  }
}

void FrameTimeSync2::UpdateInterval() {
  if (isOnWiFi && enableWiFiOptimizations) {
    syncInterval = wifiSyncInterval;
    engine::Log::info(fmt::format("切换到WiFi优化模式，同步间隔调整为: {}秒", syncInterval));
  } else if (syncInterval < 0.03f) {
    // Off WiFi the interval has a floor: 0.01 s becomes 0.03 s, while 1 s stays.
    syncInterval = 0.03f;
  }
}

std::string FrameTimeSync2::DebugText() {
  // Held for the whole formatting, so state, time and failure count belong together; callers must
  // not hold it already.
  std::lock_guard lock(lock_);
  return fmt::format("时钟同步状态:\n同步状态: {}\n服务器时间: {}\n网络延迟: {}ms\n同步进度: {}%\n网络类型: {}\n连续失败: {}\n",
                     isSynced ? "✅ 已同步" : "❌ 未同步", DateTicks::formatTimeOfDay(serverTime), networkDelay.load(),
                     static_cast<int>(std::lround(syncProgress * 100.0f)), isOnWiFi ? "📶 WiFi" : "📡 其他", consecutiveFailures);
}

void FrameTimeSync2::RefreshDebugText() {
  if (debugText != nullptr) debugText->setText(DebugText());
}
