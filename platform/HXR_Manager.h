#pragma once
// The vendor XR SDK's manager settings that the application switches.
#include <atomic>

class HXR_Manager {
 public:
  // Shows the cameras' view of the room behind the application.
  static inline std::atomic<bool> EnableVideoSeeThrough{false};
};
