/*
 * Displays the state of the FrameTimeSync that onCreated finds on the same object; without one, an
 * error is logged once and onFrame does nothing. The static functions do not use that pointer but
 * search the current engine's scene at each call, so they also work without a TimeDebugger.
 */
#include "timesync/TimeDebugger.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "timesync/FrameTimeSync.h"

namespace {

FrameTimeSync* findClient() { return engine::Engine::current().scene().findComponent<FrameTimeSync>(); }

}  // namespace

DateTicks::Ticks TimeDebugger::GetSynchronizedTime() {
  FrameTimeSync* client = findClient();
  return client != nullptr && client->IsTimeSynced() ? client->GetServerTime() : DateTicks::localNow();
}

bool TimeDebugger::IsTimeSynchronized() {
  FrameTimeSync* client = findClient();
  return client != nullptr && client->IsTimeSynced();
}

void TimeDebugger::onCreated() {
  timeSync = getComponent<FrameTimeSync>();
  if (timeSync == nullptr) engine::Log::error("FrameTimeSync component not found!");
}

void TimeDebugger::onFrame() {
  if (!showDebugUI || timeSync == nullptr) return;
  if (statusText != nullptr) {
    statusText->setText("状态: " + timeSync->GetSyncStatus());
    statusText->setColor(timeSync->IsTimeSynced() ? engine::Color{0.2f, 0.8f, 0.2f, 1.0f} : engine::Color{0.8f, 0.2f, 0.2f, 1.0f});
  }
  if (serverTimeText != nullptr) {
    serverTimeText->setText("服务器: " + DateTicks::formatTimeOfDay(timeSync->GetServerTime()));
    timeinfonow = serverTimeText->text();
  }
  if (localTimeText != nullptr) localTimeText->setText("本地: " + DateTicks::formatTimeOfDay(DateTicks::localNow()));
  // On frame counts divisible by 5, such as 10 and 15, the server text is compared with the copy
  // kept from an earlier check: a change replaces the copy, no change writes the warning.
  if (engine::Time::frameCount() % 5 == 0) {
    if (timeinfo != timeinfonow) {
      timeinfo = timeinfonow;
    } else if (warningText != nullptr) {
      warningText->setText("未同步时间戳: " + DateTicks::formatTimeOfDay(DateTicks::localNow()));
    }
  }
}
