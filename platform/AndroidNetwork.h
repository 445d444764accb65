#pragma once
// The Android network services the time clients ask, as far as they use them: the application
// context from the current activity, its Wi-Fi service (enabled, connection info with the packed
// IPv4 address, lowest byte first) and its connectivity service (the active network and its type,
// 1 for Wi-Fi). On this machine the answers come from a simulated network that tests and the
// operator console set; by default Wi-Fi is off and there is no active network.
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/AndroidActivity.h"

namespace android {

inline constexpr const char* kConnectivityService = "connectivity";
inline constexpr const char* kWifiService = "wifi";
inline constexpr int kTypeWifi = 1;
inline constexpr int kTypeMobile = 0;

struct WifiInfo {
  std::int32_t ipAddress = 0;
  std::int32_t getIpAddress() const { return ipAddress; }
};

struct NetworkInfo {
  int type = kTypeMobile;
  int getType() const { return type; }
};

class WifiManager {
 public:
  bool isWifiEnabled() const;
  std::optional<WifiInfo> getConnectionInfo() const;
};

class ConnectivityManager {
 public:
  std::optional<NetworkInfo> getActiveNetworkInfo() const;
};

class Context {
 public:
  static Context getApplicationContext(AndroidActivity activity);
  // Throws for a service name it does not know, as the bridge reports a failed call.
  WifiManager getWifiService(const std::string& name) const;
  ConnectivityManager getConnectivityService(const std::string& name) const;
};

// The simulated network behind the services.
struct SimulatedNetwork {
  bool wifiEnabled = false;
  bool wifiConnected = false;              // the active network is the Wi-Fi one
  bool hasActiveNetwork = false;
  std::optional<std::int32_t> wifiAddress;  // packed, lowest byte first; none: no connection info
  std::string failure;                      // non-empty: every call throws this message

  static SimulatedNetwork get();
  static void set(const SimulatedNetwork& network);
  static void reset();
  // Packs "a.b.c.d" as Android does (a in the lowest byte).
  static std::int32_t pack(int a, int b, int c, int d);
};

}  // namespace android
