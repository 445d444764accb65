/*
 * Turns UDP replies into a smoothed offset from the device's UTC clock, and that offset into a
 * time that onFrame counts forward. RequestSync raises a flag and a signal; Worker wakes on the
 * signal or its time-out and runs RunCycle, which may look for the server first and then does one
 * full sync or quick adjust. A successful exchange blends its measurement into timeOffset and
 * rebases the estimate under syncLock. Outcomes wait in outcomes_ for the next onFrame. onCreated
 * must have built the round-trip history before onStart starts the worker.
 */
#include "timesync/FrameSyncTimeClient.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Time.h"
#include "timesync/MonotonicClock.h"

using DateTicks::Ticks;

namespace {

// Writes eight bytes, lowest first, whatever the host's byte order: 0x0102 becomes 02 01 and six
// zeros.
void putTicks(std::uint8_t* at, Ticks value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The index is not checked, so callers test the reply's size first: a value at 2 ends at byte 9,
// one at 10 ends at byte 17. A count outside the valid range, such as one whose top bit makes it
// negative, throws before the caller has touched the offset.
Ticks readValidTicks(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[at + static_cast<std::size_t>(i)];
  const auto ticks = static_cast<Ticks>(bits);
  if (!DateTicks::isValid(ticks)) throw std::out_of_range(fmt::format("the tick count {} is not a valid time", ticks));
  return ticks;
}

}  // namespace

// outcomes_ and its mutex are declared after worker_ and so are destroyed before it; the thread,
// which uses both in Leave, must have ended by then.
FrameSyncTimeClient::~FrameSyncTimeClient() { worker_.stop(); }

void FrameSyncTimeClient::describe(engine::OperationTable<FrameSyncTimeClient>& ops) {
  ops.add("RequestSync", &FrameSyncTimeClient::RequestSync)
      .add("RequestQuickAdjust", &FrameSyncTimeClient::RequestQuickAdjust)
      .add("ForceFullSync", &FrameSyncTimeClient::ForceFullSync)
      .add("SetServerAddress", &FrameSyncTimeClient::SetServerAddress)
      .add("GetSyncStatus", &FrameSyncTimeClient::GetSyncStatus)
      .add("IsTimeSynced", &FrameSyncTimeClient::IsTimeSynced)
      .add("GetAverageNetworkDelay", &FrameSyncTimeClient::GetAverageNetworkDelay);
}

void FrameSyncTimeClient::onCreated() {
  if (engine::Preferences::hasKey("NtpServerIp")) serverIp = engine::Preferences::getString("NtpServerIp");
  if (engine::Preferences::hasKey("AvgNetworkDelay")) averageRoundTripTime = engine::Preferences::getInt("AvgNetworkDelay");
  roundTripTimes = std::make_unique<CircularBuffer<std::int64_t>>(syncHistorySize);
}

void FrameSyncTimeClient::onStart() {
  {
    std::lock_guard lock(syncLock);
    lastFrameLocalTime = MonotonicClock::seconds();
  }
  worker_.start([this] { Worker(); });
  RequestSync();
}

// Turned on again: the worker stopped when the client was switched off runs again. The estimate
// counts on across the pause, as the real time it is stamped with did.
void FrameSyncTimeClient::onEnabled() {
  if (worker_.resume()) RequestSync();
}

// A client that is off sends nothing.
void FrameSyncTimeClient::onDisabled() { worker_.stop(); }

void FrameSyncTimeClient::onFrame() {
  {
    std::lock_guard lock(syncLock);
    if (isSynced) {
      // Whole ticks of the real time that passed: rounding every frame to milliseconds would run
      // the estimate 2 % fast at 60 frames a second.
      const double now = MonotonicClock::seconds();
      // Counts from the last stamp, set by the previous frame or by a rebase on the worker,
      // whichever came later. Time and stamp move together under the lock, so no stretch is added
      // twice.
      lastFrameServerTime += static_cast<Ticks>(std::llround((now - lastFrameLocalTime) * DateTicks::kTicksPerSecond));
      lastFrameLocalTime = now;
    } else {
      lastFrameServerTime = DateTicks::localNow();
    }
  }
  const auto gameTime = static_cast<float>(engine::Time::gameTime());
  // Measured in game time from the last request, not from its reply: with an interval of 2 s, a
  // request at 10.0 makes the next one due at 12.0 even if it went unanswered.
  if (gameTime - lastFullSyncTime >= fullSyncInterval) {
    RequestSync();
  } else if (gameTime - lastQuickSyncTime >= quickAdjustInterval && isSynced) {
    lastQuickSyncTime = gameTime;
  }

  std::vector<Outcome> outcomes;
  {
    std::lock_guard lock(outcomesMutex_);
    // Swapped out so that listeners and preference writes run without the mutex. Outcomes that
    // piled up between frames are delivered in the order they were left.
    outcomes.swap(outcomes_);
  }
  for (const Outcome outcome : outcomes) {
    if (outcome == Outcome::Synced) {
      onTimeSynced.invoke();
      // Read at this point, so an address found by discovery is stored too and onCreated picks it
      // up on the next run.
      engine::Preferences::setString("NtpServerIp", currentServerIp());
      engine::Preferences::setInt("AvgNetworkDelay", static_cast<int>(averageRoundTripTime.load()));
    } else {
      onSyncFailed.invoke();
    }
  }
}

void FrameSyncTimeClient::onQuit() { worker_.stop(); }

void FrameSyncTimeClient::onDestroyed() { worker_.stop(); }

Ticks FrameSyncTimeClient::GetServerTime() {
  std::lock_guard lock(syncLock);
  return lastFrameServerTime;
}

Ticks FrameSyncTimeClient::GetTimeOffset() {
  std::lock_guard lock(syncLock);
  return timeOffset;
}

std::string FrameSyncTimeClient::currentServerIp() {
  std::lock_guard lock(syncLock);
  return serverIp;
}

void FrameSyncTimeClient::RequestSync() {
  // Not locked, so requests belong on the main thread. The flag below goes up before the signal;
  // the other way round the worker could wake, see no flag and make a quick adjust instead.
  lastFullSyncTime = static_cast<float>(engine::Time::gameTime());
  fullSyncPending = true;
  SetSyncRequest();
}

void FrameSyncTimeClient::RequestQuickAdjust() { lastQuickSyncTime = static_cast<float>(engine::Time::gameTime()); }

void FrameSyncTimeClient::ForceFullSync() { RequestSync(); }

void FrameSyncTimeClient::SetServerAddress(const std::string& ip) { SetServer(ip, 0); }

void FrameSyncTimeClient::SetServer(const std::string& ip, std::int32_t port) {
  {
    std::lock_guard lock(syncLock);
    serverIp = ip;
    if (port > 0) serverPort = port;
  }
  engine::Preferences::setString("NtpServerIp", ip);
  RequestSync();
}

void FrameSyncTimeClient::SetDiscovery(bool on, const std::string& address) {
  std::lock_guard lock(syncLock);
  autoDiscoverServer = on;
  if (!address.empty()) discoveryAddress = address;
}

FrameSyncTimeClient::Settings FrameSyncTimeClient::settings() {
  std::lock_guard lock(syncLock);
  return {serverIp, serverPort, autoDiscoverServer, discoveryAddress};
}

std::string FrameSyncTimeClient::GetSyncStatus() {
  // syncLock is not recursive, so the fields are read directly and not through settings() or
  // currentServerIp().
  std::lock_guard lock(syncLock);
  const char* state = !isSynced ? "未同步" : (isSyncing ? "同步中..." : "已同步");
  return fmt::format("{}\n服务器: {}:{}\n偏移: {:.2f}ms\n延迟: {}ms", state, serverIp, serverPort, DateTicks::milliseconds(timeOffset),
                     averageRoundTripTime.load());
}

void FrameSyncTimeClient::SetSyncRequest() { syncRequest.set(); }

void FrameSyncTimeClient::Worker() {
  // Below normal priority: the exchanges may wait, the frame loop may not.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);
  while (worker_.running()) {
    syncRequest.waitFor(std::chrono::milliseconds(kWorkerWaitMs));
    if (!worker_.running()) break;
    {
      std::lock_guard lock(syncLock);
      isSyncing = true;
    }
    try {
      RunCycle();
    } catch (const std::exception& e) {
      engine::Log::error(std::string("Time sync exception: ") + e.what());
      Leave(Outcome::Failed);
    }
    {
      std::lock_guard lock(syncLock);
      isSyncing = false;
    }
    // The signal is manual-reset. A request made during the cycle loses its signal here but keeps
    // fullSyncPending, so the next wake, at most kWorkerWaitMs later, still makes the full sync.
    syncRequest.clear();
  }
}

void FrameSyncTimeClient::RunCycle() {
  const Settings before = settings();
  if (before.autoDiscoverServer) Discover(before);
  // A discovery may have changed the address.
  const Settings now = settings();
  const auto server = UdpPeer::fromLiteral(now.serverIp, now.serverPort);
  // Leaves fullSyncPending raised, so the full sync is made once the address can be used.
  if (!server) return;
  if (fullSyncPending.exchange(false)) {
    FullSync(*server);
  } else {
    QuickAdjust(*server);
  }
}

// Each early return keeps serverIp as it was, and the cycle goes on with that address.
void FrameSyncTimeClient::Discover(const Settings& settings) {
  const auto target = UdpPeer::fromLiteral(settings.discoveryAddress, settings.serverPort);
  if (!target) return;
  UdpExchange exchange(true);
  const std::array<std::uint8_t, 4> request{0x01, 0x03, 0x00, 0x00};
  if (!exchange.send(*target, request)) return;
  // A reply may come from any host, but only from the time server's port.
  if (exchange.receive(*target, kDiscoveryTimeoutMs, worker_.canceller(), true) != UdpExchange::Outcome::Reply) return;
  const auto& reply = exchange.reply();
  if (reply.size() < 4 || reply[0] != 0x01 || reply[1] != 0x04) return;
  const std::string found = exchange.sender().text();
  {
    std::lock_guard lock(syncLock);
    serverIp = found;
  }
  engine::Log::info("发现服务器: " + found);
}

void FrameSyncTimeClient::FullSync(const UdpPeer& server) {
  try {
    const Ticks t0 = DateTicks::utcNow();
    UdpExchange exchange;
    std::array<std::uint8_t, 32> request{};
    request[0] = 0x01;
    request[1] = 0x01;
    putTicks(&request[2], t0);
    if (!exchange.open() || !exchange.send(server, request)) {
      engine::Log::error("Network error: " + exchange.error());
      Leave(Outcome::Failed);
      return;
    }
    const auto received = exchange.receive(server, kFullSyncTimeoutMs, worker_.canceller());
    // The client is being stopped, which is no failure; onEnabled requests a fresh sync.
    if (received == UdpExchange::Outcome::Cancelled) return;
    if (received != UdpExchange::Outcome::Reply) {
      engine::Log::error("Network error: " + exchange.error());
      Leave(Outcome::Failed);
      return;
    }
    const Ticks t1 = exchange.receivedAt();
    const std::int64_t roundTrip = DateTicks::wholeMilliseconds(t1 - t0);
    RecordRoundTrip(roundTrip);

    const auto& reply = exchange.reply();
    if (reply.size() < 30) {
      engine::Log::warning("收到无效的同步响应");
      Leave(Outcome::Failed);
      return;
    }
    // Read for its range check only: an invalid time here throws and fails the sync.
    readValidTicks(reply, 2);
    Ticks serverTime = readValidTicks(reply, 10);
    if (compensateNetworkDelay) serverTime = DateTicks::addMilliseconds(serverTime, static_cast<double>(roundTrip) * 0.5);

    // Compared with the arrival time, not the present one. Example: a server time of 12:00:00.100
    // and a 20 ms round trip give .110; with t1 at 12:00:00.060 that measures 50 ms, and an old
    // offset of 10 ms becomes 0.2 * 50 + 0.8 * 10 = 18 ms.
    const Ticks measured = serverTime - t1;
    {
      std::lock_guard lock(syncLock);
      timeOffset = smoothFull(measured, timeOffset);
      // Time has passed since t1, so the clock is read again; the stamp below belongs to this same
      // moment.
      lastFrameServerTime = DateTicks::utcNow() + timeOffset;
      lastFrameLocalTime = MonotonicClock::seconds();
    }
    lastMeasuredOffset_ = measured;
    engine::Log::info(fmt::format("完整同步成功 | 服务器时间: {} | 本地偏移: {:.2f}ms | 网络延迟: {}ms", DateTicks::formatTimeOfDay(serverTime),
                                  DateTicks::milliseconds(measured), roundTrip));
    // Nothing lowers this again: after later failures onFrame goes on counting from the last
    // rebase.
    isSynced = true;
    ++fullSyncsDone_;
    Leave(Outcome::Synced);
  } catch (const std::exception& e) {
    engine::Log::error(std::string("Sync error: ") + e.what());
    Leave(Outcome::Failed);
  }
}

// Leaves no outcome, so nothing is raised or stored; on failure the offset and the estimate stay
// as they were.
void FrameSyncTimeClient::QuickAdjust(const UdpPeer& server) {
  try {
    UdpExchange exchange;
    const std::array<std::uint8_t, 2> request{0x01, 0x02};
    const Ticks t0 = DateTicks::utcNow();
    if (!exchange.open() || !exchange.send(server, request)) return;
    if (exchange.receive(server, kQuickAdjustTimeoutMs, worker_.canceller()) != UdpExchange::Outcome::Reply) return;
    const Ticks t1 = exchange.receivedAt();
    const std::int64_t roundTrip = DateTicks::wholeMilliseconds(t1 - t0);
    RecordRoundTrip(roundTrip);
    const auto& reply = exchange.reply();
    if (reply.size() < 18) return;
    const Ticks serverTime = DateTicks::addMilliseconds(readValidTicks(reply, 2), static_cast<double>(roundTrip) * 0.5);
    const Ticks measured = serverTime - t1;
    {
      std::lock_guard lock(syncLock);
      timeOffset = smoothQuick(measured, timeOffset);
      lastFrameServerTime = DateTicks::utcNow() + timeOffset;
      // Stamped with the rebase: the next frame would otherwise add again the time between the last
      // frame and this moment, up to a whole frame ahead.
      lastFrameLocalTime = MonotonicClock::seconds();
    }
    lastMeasuredOffset_ = measured;
    ++quickAdjustsDone_;
  } catch (const std::exception&) {
    // A quick adjust fails silently; the next one or the next full sync tries again.
  }
}

void FrameSyncTimeClient::RecordRoundTrip(std::int64_t milliseconds) {
  // Reached only from the worker's exchanges, so the history needs no lock; the main thread reads
  // just the atomic results.
  lastRoundTrip_ = milliseconds;
  roundTripTimes->Add(milliseconds);
  averageRoundTripTime = weightedAverage(roundTripTimes->ToArray());
}

void FrameSyncTimeClient::Leave(Outcome outcome) {
  std::lock_guard lock(outcomesMutex_);
  outcomes_.push_back(outcome);
}

// Example: {100, 15} sums 100 + 13 (13.5 truncated) = 113 over a weight of 1.9, which is 59.47 and
// returns 59. An empty list returns 1 before the division by zero.
std::int64_t FrameSyncTimeClient::weightedAverage(const std::vector<std::int64_t>& oldestFirst) {
  std::int64_t sum = 0;
  float weight = 1.0f, total = 0.0f;
  for (const std::int64_t sample : oldestFirst) {
    sum += static_cast<std::int64_t>(weight * static_cast<float>(sample));
    total += weight;
    weight *= 0.9f;
  }
  if (total == 0.0f) return 1;
  const auto average = static_cast<std::int64_t>(static_cast<float>(sum) / total);
  return std::clamp<std::int64_t>(average, 1, 1000);
}

// Moves a fifth of the way to the measurement: from 0, a steady 100 ms gives 20 ms, then 36 ms. A
// float cannot hold every whole number above 16,777,216, so offsets beyond about 1.7 s lose their
// lowest ticks.
Ticks FrameSyncTimeClient::smoothFull(Ticks measured, Ticks current) {
  return static_cast<Ticks>(static_cast<float>(measured) * 0.2f + static_cast<float>(current) * 0.8f);
}

// Moves 30 % of the way: 100 ms measured against a current 20 ms gives 30 + 14 = 44 ms.
Ticks FrameSyncTimeClient::smoothQuick(Ticks measured, Ticks current) {
  return static_cast<Ticks>(static_cast<double>(measured) * 0.3 + static_cast<double>(current) * 0.7);
}
