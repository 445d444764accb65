/*
 * Answers the Wi-Fi and connectivity queries from one simulated state guarded by a mutex. Each
 * query takes a fresh copy, so a change made between two calls shows in the second. The service
 * objects hold no state of their own.
 */
#include "platform/AndroidNetwork.h"

namespace android {
namespace {

std::mutex networkMutex;
SimulatedNetwork network;

// Works on a copy, so the lock is already released when the configured failure is thrown.
SimulatedNetwork checked() {
  const SimulatedNetwork n = SimulatedNetwork::get();
  if (!n.failure.empty()) throw std::runtime_error(n.failure);
  return n;
}

}  // namespace

SimulatedNetwork SimulatedNetwork::get() {
  std::lock_guard lock(networkMutex);
  return network;
}

void SimulatedNetwork::set(const SimulatedNetwork& value) {
  std::lock_guard lock(networkMutex);
  network = value;
}

void SimulatedNetwork::reset() { set(SimulatedNetwork{}); }

// Each part is cut to its low 8 bits, so pack(1, 2, 3, 4) gives 0x04030201. The shifts are done
// unsigned because a last part of 128 or more reaches the sign bit.
std::int32_t SimulatedNetwork::pack(int a, int b, int c, int d) {
  const std::uint32_t bits = static_cast<std::uint32_t>(a & 0xFF) | static_cast<std::uint32_t>(b & 0xFF) << 8 |
                             static_cast<std::uint32_t>(c & 0xFF) << 16 | static_cast<std::uint32_t>(d & 0xFF) << 24;
  return static_cast<std::int32_t>(bits);
}

bool WifiManager::isWifiEnabled() const { return checked().wifiEnabled; }

std::optional<WifiInfo> WifiManager::getConnectionInfo() const {
  const SimulatedNetwork n = checked();
  if (!n.wifiAddress) return std::nullopt;
  return WifiInfo{*n.wifiAddress};
}

std::optional<NetworkInfo> ConnectivityManager::getActiveNetworkInfo() const {
  const SimulatedNetwork n = checked();
  if (!n.hasActiveNetwork) return std::nullopt;
  return NetworkInfo{n.wifiConnected ? kTypeWifi : kTypeMobile};
}

Context Context::getApplicationContext(AndroidActivity activity) {
  if (activity.handle == 0) throw std::runtime_error("no current activity");
  // Called only so that a configured failure is thrown here too; the copy is dropped.
  checked();
  return Context{};
}

WifiManager Context::getWifiService(const std::string& name) const {
  if (name != kWifiService) throw std::runtime_error("unknown service " + name);
  return WifiManager{};
}

ConnectivityManager Context::getConnectivityService(const std::string& name) const {
  if (name != kConnectivityService) throw std::runtime_error("unknown service " + name);
  return ConnectivityManager{};
}

}  // namespace android
