/*
 * Publishes the panel through Ins from creation until destruction, so that sampling can read its
 * tracker state. At start it switches the toggles on, skipping unset ones; describe registers the
 * operations that can be called by name.
 */
#include "tracking/TrackerSetting.h"

#include "engine/Engine.h"

TrackerSetting* TrackerSetting::Ins = nullptr;

void TrackerSetting::describe(engine::OperationTable<TrackerSetting>& ops) {
  ops.add("SetTrackerNum", &TrackerSetting::SetTrackerNum)
      .add("CheckTracker", &TrackerSetting::CheckTracker)
      .add("CheckTrackerNum", &TrackerSetting::CheckTrackerNum)
      .add("ignoreTracker", &TrackerSetting::ignoreTracker)
      .add("QuitApp", &TrackerSetting::QuitApp);
}

void TrackerSetting::onCreated() { Ins = this; }

void TrackerSetting::onStart() { InitTrackerSet(); }

void TrackerSetting::InitTrackerSet() {
  for (const auto& toggle : {HeadTog, ControllerTog, HandTrackingTog, HighAccuracy})
    if (toggle) toggle->setIsOn(true);
}

void TrackerSetting::SetTrackerNum(int count) {
  // Reports of 3, 2 and 1 leave TrackerNum at 3 and currentNum at 1.
  if (!isChecking) {
    TrackerNum = count;
    isChecking = true;
  } else {
    currentNum = count;
  }
}

void TrackerSetting::QuitApp() { engine::Engine::current().requestQuit(); }

void TrackerSetting::onDestroyed() {
  // A newer panel may already have taken Ins and must keep it.
  if (Ins == this) Ins = nullptr;
}
