/*
 * Loads the media shared object on demand and caches its driver table for the whole process. get()
 * reads the cached pointer without a lock; on a miss it takes loadMutex, looks again and runs
 * load(), which tries the paths from candidates() until one gives a table of the expected version.
 * The reasons why found files were turned down are gathered into the exception.
 */
#include "platform/MediaDrivers.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace {

constexpr const char* kModuleFile = "libheadset_media.so";

std::mutex loadMutex;
std::atomic<const MediaDrivers*> table{nullptr};

// Beside the program first (an installed copy), then where the build put it.
std::vector<std::filesystem::path> candidates() {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) paths.push_back(program.parent_path() / kModuleFile);
#ifdef HC_MEDIA_MODULE
  paths.emplace_back(HC_MEDIA_MODULE);
#endif
  return paths;
}

const MediaDrivers* load() {
  std::string reasons;
  for (const auto& path : candidates()) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    // Loaded for good: drivers may live as long as the process.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      const char* why = dlerror();
      reasons += std::string("; ") + (why ? why : path.string());
      continue;
    }
    auto entry = reinterpret_cast<const MediaDrivers* (*)()>(dlsym(handle, "headset_media_drivers"));
    const MediaDrivers* drivers = entry ? entry() : nullptr;
    // The version is tested before any function pointer is used, since a table of another version
    // may be laid out differently.
    if (!drivers || drivers->version != MediaDrivers::kVersion) {
      reasons += "; " + path.string() + " is not this program's media module";
      continue;
    }
    return drivers;
  }
  throw std::runtime_error("the media module " + std::string(kModuleFile) + " cannot be loaded" +
                           (reasons.empty() ? std::string(": not found") : reasons));
}

}  // namespace

const MediaDrivers& MediaDrivers::get() {
  if (const MediaDrivers* loadedTable = table.load(std::memory_order_acquire)) return *loadedTable;
  std::lock_guard lock(loadMutex);
  // Another thread may have filled the table while this one waited; relaxed is enough, as the
  // mutex already orders the two.
  if (const MediaDrivers* loadedTable = table.load(std::memory_order_relaxed)) return *loadedTable;
  const MediaDrivers* drivers = load();
  table.store(drivers, std::memory_order_release);
  return *drivers;
}
