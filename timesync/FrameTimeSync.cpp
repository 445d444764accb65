/*
 * Asks the time server for its clock on a worker thread and answers GetServerTime from the last
 * reply. onFrame sets syncEvent through RequestSync when the interval is over; Worker wakes on it,
 * or after kWorkerWaitMs without it, and runs one Exchange, which stores the server time and its
 * arrival stamp together under lock_. RequestSync does nothing until the worker runs, so onStart
 * starts the worker first.
 */
#include "timesync/FrameTimeSync.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/Log.h"
#include "timesync/MonotonicClock.h"
#include "timesync/TextTimeReply.h"

FrameTimeSync* FrameTimeSync::instance = nullptr;

FrameTimeSync::~FrameTimeSync() {
  worker_.stop();
  // Cleared only by the component it points to; a newer one that has taken the pointer over keeps
  // it.
  if (instance == this) instance = nullptr;
}

void FrameTimeSync::describe(engine::OperationTable<FrameTimeSync>& ops) {
  ops.add("RequestSync", &FrameTimeSync::RequestSync)
      .add("GetSyncStatus", &FrameTimeSync::GetSyncStatus)
      .add("IsTimeSynced", &FrameTimeSync::IsTimeSynced)
      .add("GetNetworkDelay", &FrameTimeSync::GetNetworkDelay);
}

void FrameTimeSync::onCreated() {
  instance = this;
  object().scene().keepAcrossReload(object());
}

void FrameTimeSync::onStart() {
  {
    std::lock_guard lock(lock_);
    serverTime = DateTicks::localNow();
  }
  lastSyncRealTime = MonotonicClock::seconds();
  worker_.start([this] { Worker(); });
  RequestSync();
}

// Turned on again: the worker stopped when the client was switched off runs again.
void FrameTimeSync::onEnabled() {
  if (worker_.resume()) RequestSync();
}

// A client that is off sends nothing.
void FrameTimeSync::onDisabled() { worker_.stop(); }

void FrameTimeSync::onFrame() {
  double last = 0.0;
  {
    // Copied out so that the lock is free again when RequestSync takes it; std::mutex is not
    // recursive.
    std::lock_guard lock(lock_);
    last = lastSyncRealTime;
  }
  if (MonotonicClock::seconds() - last >= syncInterval) RequestSync();
}

void FrameTimeSync::onQuit() { worker_.stop(); }

void FrameTimeSync::onDestroyed() {
  worker_.stop();
  if (instance == this) instance = nullptr;
}

void FrameTimeSync::RequestSync() {
  if (!worker_.running()) return;
  {
    std::lock_guard lock(lock_);
    lastSyncRealTime = MonotonicClock::seconds();
  }
  syncEvent.set();
}

void FrameTimeSync::SetServer(const std::string& ip, std::int32_t port) {
  std::lock_guard lock(lock_);
  serverIP = ip;
  if (port > 0) serverPort = port;
}

std::string FrameTimeSync::GetServerIP() {
  std::lock_guard lock(lock_);
  return serverIP;
}

DateTicks::Ticks FrameTimeSync::GetServerTime() {
  std::lock_guard lock(lock_);
  if (!isSynced) return serverTime;
  const double since = MonotonicClock::seconds() - lastReplyRealTime;
  // Example: 0.25 s after the reply this adds 2,500,000 ticks.
  return serverTime + static_cast<DateTicks::Ticks>(std::llround(since * DateTicks::kTicksPerSecond));
}

bool FrameTimeSync::IsTimeSynced() {
  std::lock_guard lock(lock_);
  return isSynced;
}

std::string FrameTimeSync::GetSyncStatus() {
  if (!IsTimeSynced()) return "❌ 未同步";
  return fmt::format("✅ 已同步 | 延迟: {}ms", networkDelay.load());
}

void FrameTimeSync::Worker() {
  while (worker_.running()) {
    // Auto-reset: requests made during an exchange add up to a single further one.
    syncEvent.waitFor(std::chrono::milliseconds(kWorkerWaitMs));
    if (!worker_.running()) break;
    try {
      Exchange();
    } catch (const std::exception& e) {
      engine::Log::error(std::string("Sync error: ") + e.what());
      std::lock_guard lock(lock_);
      isSynced = false;
    }
  }
}

void FrameTimeSync::Exchange() {
  // Takes lock_ itself, so it must be called outside the locked blocks.
  auto fail = [this] {
    std::lock_guard lock(lock_);
    isSynced = false;
  };
  std::optional<UdpPeer> server;
  {
    std::lock_guard lock(lock_);
    server = UdpPeer::fromLiteral(serverIP, serverPort);
  }
  if (!server) return fail();
  const double t0 = MonotonicClock::seconds();
  UdpExchange exchange;
  constexpr std::string_view request = "TIME_SYNC_REQUEST";
  if (!exchange.send(*server, {reinterpret_cast<const std::uint8_t*>(request.data()), request.size()})) return fail();
  const auto outcome = exchange.receive(*server, kReceiveTimeoutMs, worker_.canceller());
  // Stopped, not failed: isSynced keeps its value.
  if (outcome == UdpExchange::Outcome::Cancelled) return;
  if (outcome != UdpExchange::Outcome::Reply || exchange.reply().size() < 8) return fail();
  const double t1 = MonotonicClock::seconds();
  const auto delay = static_cast<std::int64_t>((t1 - t0) * 1000.0);
  DateTicks::Ticks serverNow = 0;
  try {
    serverNow = TextTimeReply::ticksAt(exchange.reply(), 0);
  } catch (const std::exception&) {
    return fail();
  }
  // Integer halves: a delay of 15 ms adds 7 ms, or 70,000 ticks.
  if (compensateNetworkDelay) serverNow += (delay / 2) * DateTicks::kTicksPerMillisecond;
  networkDelay = delay;
  {
    std::lock_guard lock(lock_);
    isSynced = true;
    serverTime = serverNow;
    // Moving lastSyncRealTime as well makes the next request due one interval after this reply
    // rather than after its request.
    lastReplyRealTime = lastSyncRealTime = MonotonicClock::seconds();
  }
  ++exchangesDone_;
}
