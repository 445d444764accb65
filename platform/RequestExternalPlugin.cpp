/*
 * Appends the name of each plug-in call to one list shared by all objects and logs it; asking for
 * storage does nothing more. calls() returns a copy taken under the mutex.
 */
#include "platform/RequestExternalPlugin.h"

#include <mutex>

#include "engine/Log.h"

namespace {

struct PluginState {
  std::mutex mutex;
  std::vector<std::string> calls;
};

PluginState& state() {
  static PluginState s;
  return s;
}

void record(const std::string& call) {
  {
    // Held for the list alone, so the logging below runs outside the lock.
    std::lock_guard lock(state().mutex);
    state().calls.push_back(call);
  }
  engine::Log::info(std::string("[Plugin] ") + RequestExternalPlugin::kClassName + " " + call);
}

}  // namespace

RequestExternalPlugin::RequestExternalPlugin() { record("new"); }

void RequestExternalPlugin::setActivity(AndroidActivity activity) {
  activity_ = activity;
  record("setActivity");
}

void RequestExternalPlugin::requestExternalStorage() {
  // A zero handle counts as no activity.
  record(activity_.handle != 0 ? "requestExternalStorage" : "requestExternalStorage without activity");
}

std::vector<std::string> RequestExternalPlugin::calls() {
  std::lock_guard lock(state().mutex);
  return state().calls;
}

void RequestExternalPlugin::reset() {
  std::lock_guard lock(state().mutex);
  state().calls.clear();
}
