#pragma once
// The XR SDK's input events: the active input device (head, controllers, hands) changed. Raised on
// the main thread; nothing on this machine switches the device by itself, tests raise it.
#include "engine/Event.h"
#include "platform/HxrTrackingTypes.h"

class HXR_InputEvents {
 public:
  static inline engine::Event<hxr::ActiveInputDevice> InputDeviceChanged;
};
