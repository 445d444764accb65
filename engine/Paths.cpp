/*
 * Keeps the data, assets and storage folders in one static guarded by a mutex, and maps "/sdcard"
 * texts onto the storage root. A getter fills an empty folder with its default and keeps it, so
 * setting an empty path brings the default back at the next call. The storage default is derived
 * from the data folder once: a data folder set after that does not move it.
 */
#include "engine/Paths.h"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

namespace engine {
namespace {

struct PathState {
  std::mutex mutex;
  std::filesystem::path data;
  std::filesystem::path assets;
  std::filesystem::path storage;
};

PathState& state() {
  static PathState s;
  return s;
}

}  // namespace

std::filesystem::path Paths::defaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "headset-client";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "headset-client";
  return std::filesystem::temp_directory_path() / "headset-client";
}

std::filesystem::path Paths::dataFolder() {
  std::lock_guard lock(state().mutex);
  if (state().data.empty()) state().data = defaultDataFolder();
  return state().data;
}

std::filesystem::path Paths::assetsFolder() {
  std::lock_guard lock(state().mutex);
  // Taken from the working directory at this call and then kept, so a later change of working
  // directory does not move it.
  if (state().assets.empty()) state().assets = std::filesystem::current_path() / "assets";
  return state().assets;
}

std::filesystem::path Paths::storageRoot() {
  // Fetched before the lock is taken: dataFolder() locks the same mutex, which is not recursive,
  // so calling it below would deadlock.
  std::filesystem::path data = dataFolder();
  std::lock_guard lock(state().mutex);
  if (state().storage.empty()) state().storage = data / "sdcard";
  return state().storage;
}

void Paths::setDataFolder(std::filesystem::path folder) {
  std::lock_guard lock(state().mutex);
  state().data = std::move(folder);
}

void Paths::setAssetsFolder(std::filesystem::path folder) {
  std::lock_guard lock(state().mutex);
  state().assets = std::move(folder);
}

void Paths::setStorageRoot(std::filesystem::path folder) {
  std::lock_guard lock(state().mutex);
  state().storage = std::move(folder);
}

std::string Paths::storageRootText() {
  std::string text = storageRoot().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::filesystem::path Paths::onStorage(const std::string& sdcardPath) {
  constexpr std::string_view prefix = "/sdcard";
  // The prefix has to end at a segment boundary: "/sdcard" and "/sdcard/x" are mapped, "/sdcardx"
  // is not.
  if (sdcardPath.compare(0, prefix.size(), prefix) != 0 ||
      (sdcardPath.size() != prefix.size() && sdcardPath[prefix.size()] != '/'))
    return sdcardPath;
  // "." and ".." are resolved here, on the text: ".." segments left in the path would be resolved
  // by the system against the real folders and could lead out of the storage root.
  std::vector<std::string_view> kept;
  const std::string_view rest = std::string_view(sdcardPath).substr(prefix.size());
  std::size_t start = 0;
  // After a trailing slash start equals rest.size(); that last round sees an empty segment and
  // ends. "/sdcard/a/../b/" keeps a, drops it at "..", keeps b, and gives <root>/b/.
  while (start <= rest.size()) {
    const std::size_t slash = rest.find('/', start);
    const std::string_view segment = rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "..") {
      if (kept.empty()) return {};  // climbs out of the storage root: no path at all
      kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // With nothing kept, as for "/sdcard/" or "/sdcard/a/..", the result is the bare root text.
  std::string mapped = storageRootText();
  for (const auto segment : kept) {
    mapped += '/';
    mapped += segment;
  }
  // A folder named with its trailing slash keeps it.
  if (!kept.empty() && rest.back() == '/') mapped += '/';
  return std::filesystem::path(mapped);
}

}  // namespace engine
