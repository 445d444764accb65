/*
 * Answers the focus query from the current backend and replays its queued focus changes in order
 * as acquired or lost events.
 */
#include "platform/HXR_Plugin.h"

#include "platform/HeadsetBackend.h"

bool HXR_Plugin::Hxr_GetFocusState() { return HeadsetBackend::current().focusState(); }

void HXR_Plugin::RaisePendingFocusEvents() {
  for (bool acquired : HeadsetBackend::current().takeFocusChanges()) {
    if (acquired) {
      System::FocusStateAcquired.invoke();
    } else {
      System::FocusStateLost.invoke();
    }
  }
}
