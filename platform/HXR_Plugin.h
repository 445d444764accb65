#pragma once
// The XR SDK's native plug-in calls: the application's input focus, and the system's focus events.
#include "engine/Event.h"

class HXR_Plugin {
 public:
  // Whether the application has input focus (false while a system overlay holds it).
  static bool Hxr_GetFocusState();

  // The system's focus events, raised on the main thread at the start of a frame.
  class System {
   public:
    static inline engine::Event<> FocusStateLost;
    static inline engine::Event<> FocusStateAcquired;
  };
  // Raises the backend's focus changes since the last frame (HeadsetBackend::attachToFrameLoop).
  static void RaisePendingFocusEvents();
};
