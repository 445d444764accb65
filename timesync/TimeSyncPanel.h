#pragma once
// A time client's panel text, refreshed from what its client reports (the estimate, the last
// offset and round trip) twice a second of real time, so that each client can be watched beside
// the others without building its text on every frame.
#include <functional>
#include <string>

#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/panels/Text.h"

class TimeSyncPanel : public engine::Component {
  ENGINE_COMPONENT(TimeSyncPanel)
 public:
  static constexpr double kRefreshSeconds = 0.5;

  std::function<std::string()> describe;
  // Whether the client runs; a client that is off is shown once and then left alone.
  std::function<bool()> live;
  engine::Text* text = nullptr;

 protected:
  void onFrame() override {
    if (!describe || text == nullptr) return;
    const bool running = !live || live();
    const double now = engine::Time::realtimeSinceStartup();
    const bool due = !refreshed_ || running != wasRunning_ || (running && now - lastRefresh_ >= kRefreshSeconds);
    if (!due) return;
    text->setText(describe());
    lastRefresh_ = now;
    refreshed_ = true;
    wasRunning_ = running;
  }

 private:
  double lastRefresh_ = 0.0;
  bool refreshed_ = false;
  bool wasRunning_ = false;
};
