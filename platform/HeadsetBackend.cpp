/*
 * Holds the one installed backend pointer and hooks the backend's queued events into an engine's
 * frame loop.
 */
#include "platform/HeadsetBackend.h"

#include <memory>

#include "engine/Engine.h"
#include "platform/HXR_MotionTracking.h"
#include "platform/HXR_Plugin.h"
#include "platform/SimulatedHeadset.h"

namespace {
HeadsetBackend* installed = nullptr;
}  // namespace

HeadsetBackend& HeadsetBackend::current() {
  if (installed) return *installed;
  // Constructed on the first call with nothing installed, then kept, so its state survives another
  // backend being installed and removed.
  static SimulatedHeadset fallback;
  return fallback;
}

HeadsetBackend* HeadsetBackend::install(HeadsetBackend* backend) {
  HeadsetBackend* before = installed;
  installed = backend;
  return before;
}

void HeadsetBackend::attachToFrameLoop(engine::Engine& engine) {
  engine.addFrameEventSource([] {
    HXR_MotionTracking::RaisePendingEvents();
    HXR_Plugin::RaisePendingFocusEvents();
  });
}
