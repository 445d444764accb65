#pragma once
// The vendor platform's core set-up, which its other services (speech among them) expect to have
// run once. On this machine it only notes that it ran.
#include <string>

class CoreService {
 public:
  // An empty application id is what the headset's own apps pass.
  static void Initialize(const std::string& appId = "");
  static bool IsInitialized();
  static void reset();
};
