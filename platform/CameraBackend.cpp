/*
 * Keeps the installed backend in one atomic pointer, read afresh on each call; null selects the
 * function-local simulated camera.
 */
#include "platform/CameraBackend.h"

#include <atomic>

#include "platform/SimulatedCamera.h"

namespace {
std::atomic<CameraBackend*> installed{nullptr};
}  // namespace

CameraBackend& CameraBackend::current() {
  if (CameraBackend* b = installed.load()) return *b;
  static SimulatedCamera fallback;
  return fallback;
}

CameraBackend* CameraBackend::install(CameraBackend* backend) { return installed.exchange(backend); }
