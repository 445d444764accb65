#pragma once
// A simulated headset of the test's own, the backend of every vendor call while it lives. The
// headset the backend makes on first use lives as long as the process and would carry what one
// test scripted (a span of lost body data, a running body tracking, a scripted failure) into the
// next test's scene, whose display clock starts again at the start time.
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"

namespace testing_support {

class ScopedSimulatedHeadset {
 public:
  ScopedSimulatedHeadset() : previous_(HeadsetBackend::install(&headset_)) {}
  ~ScopedSimulatedHeadset() { HeadsetBackend::install(previous_); }
  ScopedSimulatedHeadset(const ScopedSimulatedHeadset&) = delete;
  ScopedSimulatedHeadset& operator=(const ScopedSimulatedHeadset&) = delete;

 private:
  SimulatedHeadset headset_;
  HeadsetBackend* previous_;
};

}  // namespace testing_support
