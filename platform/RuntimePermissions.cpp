/*
 * Answers permission checks from settings in one mutex-guarded PermissionState and keeps a list of
 * what was requested. A request is recorded and logged but changes no grant. The activity's two
 * calls first go through throwIfActivityUnreachable; the engine's two skip that test.
 */
#include "platform/RuntimePermissions.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "engine/Log.h"

namespace {

struct PermissionState {
  std::mutex mutex;
  bool allGranted = true;
  std::map<std::string, bool> granted;
  std::vector<std::string> requests;
  std::string activityFailure;
};

PermissionState& state() {
  static PermissionState s;
  return s;
}

// The caller must hold s.mutex. A permission's own setting beats the default: after
// setAllGranted(false) and setGranted(RECORD_AUDIO, true), RECORD_AUDIO alone is granted.
bool grantedLocked(PermissionState& s, const std::string& permission) {
  auto it = s.granted.find(permission);
  return it == s.granted.end() ? s.allGranted : it->second;
}

void record(const std::string& permission) {
  {
    std::lock_guard lock(state().mutex);
    state().requests.push_back(permission);
  }
  engine::Log::info("[Permissions] request " + permission);
}

// Takes the lock itself, so callers must not hold it yet: std::mutex is not recursive.
void throwIfActivityUnreachable() {
  std::lock_guard lock(state().mutex);
  if (!state().activityFailure.empty()) throw std::runtime_error(state().activityFailure);
}

}  // namespace

bool RuntimePermissions::HasUserAuthorizedPermission(const std::string& permission) {
  std::lock_guard lock(state().mutex);
  return grantedLocked(state(), permission);
}

void RuntimePermissions::RequestUserPermission(const std::string& permission) { record(permission); }

int RuntimePermissions::checkSelfPermission(const std::string& permission) {
  throwIfActivityUnreachable();
  std::lock_guard lock(state().mutex);
  return grantedLocked(state(), permission) ? PERMISSION_GRANTED : PERMISSION_DENIED;
}

void RuntimePermissions::requestPermissions(const std::vector<std::string>& permissions, int /*requestCode*/) {
  // Tested before the loop, so a failing call records none of its permissions.
  throwIfActivityUnreachable();
  for (const auto& p : permissions) record(p);
}

void RuntimePermissions::setGranted(const std::string& permission, bool granted) {
  std::lock_guard lock(state().mutex);
  state().granted[permission] = granted;
}

void RuntimePermissions::setAllGranted(bool granted) {
  std::lock_guard lock(state().mutex);
  state().allGranted = granted;
  // Single settings made earlier are dropped, or they would still override the new default.
  state().granted.clear();
}

void RuntimePermissions::simulateActivityFailure(const std::string& message) {
  std::lock_guard lock(state().mutex);
  state().activityFailure = message;
}

std::vector<std::string> RuntimePermissions::requests() {
  std::lock_guard lock(state().mutex);
  return state().requests;
}

void RuntimePermissions::reset() {
  std::lock_guard lock(state().mutex);
  state().allGranted = true;
  state().granted.clear();
  state().requests.clear();
  state().activityFailure.clear();
}
