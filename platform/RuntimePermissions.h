#pragma once
// The platform's runtime permissions: the engine's permission calls and the current activity's
// checkSelfPermission / requestPermissions. On this machine nobody answers a request: whether a
// permission is granted is a setting (all granted by default), and every request is logged
// ("[Permissions] request NAME") and kept for tests to read. Thread-safe.
#include <string>
#include <vector>

class RuntimePermissions {
 public:
  static constexpr const char* RECORD_AUDIO = "android.permission.RECORD_AUDIO";
  static constexpr const char* WRITE_EXTERNAL_STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";
  static constexpr const char* READ_EXTERNAL_STORAGE = "android.permission.READ_EXTERNAL_STORAGE";
  static constexpr int PERMISSION_GRANTED = 0;
  static constexpr int PERMISSION_DENIED = -1;

  // The engine's calls.
  static bool HasUserAuthorizedPermission(const std::string& permission);
  static void RequestUserPermission(const std::string& permission);

  // The current activity's calls. Both throw std::runtime_error while the activity is made
  // unreachable (simulateActivityFailure).
  static int checkSelfPermission(const std::string& permission);
  static void requestPermissions(const std::vector<std::string>& permissions, int requestCode);

  // Settings of the stand-in.
  static void setGranted(const std::string& permission, bool granted);
  static void setAllGranted(bool granted);
  // A non-empty message makes the activity calls fail with it; empty restores them.
  static void simulateActivityFailure(const std::string& message);
  // Every permission requested so far, in order, through either kind of call.
  static std::vector<std::string> requests();
  // All granted, no requests, the activity reachable.
  static void reset();
};
