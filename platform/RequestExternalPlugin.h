#pragma once
// The application's own Android plug-in class "com.velmora.client.requestExternal", which asks the
// system for access to the shared storage. On this machine the storage root is always reachable;
// the plug-in only records what it was asked ("[Plugin] ..." at info level) for tests to read.
// Thread-safe.
#include <string>
#include <vector>

#include "platform/AndroidActivity.h"

class RequestExternalPlugin {
 public:
  static constexpr const char* kClassName = "com.velmora.client.requestExternal";

  RequestExternalPlugin();
  void setActivity(AndroidActivity activity);
  void requestExternalStorage();

  // Every call made on any plug-in object so far, in order: "new", "setActivity",
  // "requestExternalStorage" ("requestExternalStorage without activity" when none was handed over).
  static std::vector<std::string> calls();
  static void reset();

 private:
  AndroidActivity activity_{};
};
