/*
 * Holds one process-wide atomic flag that Initialize sets, IsInitialized reads and reset clears.
 */
#include "platform/CoreService.h"

#include <atomic>

namespace {
std::atomic<bool> initialized{false};
}  // namespace

void CoreService::Initialize(const std::string& /*appId*/) { initialized = true; }
bool CoreService::IsInitialized() { return initialized; }
void CoreService::reset() { initialized = false; }
