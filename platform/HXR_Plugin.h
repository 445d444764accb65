#pragma once
// The XR SDK's native plug-in calls: the application's input focus.
class HXR_Plugin {
 public:
  // Whether the application has input focus (false while a system overlay holds it).
  static bool Hxr_GetFocusState();
};
