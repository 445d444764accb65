#pragma once
// The three folders the application works in. All are settings (command-line flags of the app;
// tests point them at temporary folders):
//   data folder    the application's persistent data (database, preferences, logs)
//   assets folder  the packaged read-only assets
//   storage root   the shared storage that the headset calls "/sdcard" (Documents/, Download/)
#include <filesystem>
#include <string>

namespace engine {

class Paths {
 public:
  static std::filesystem::path dataFolder();
  static std::filesystem::path assetsFolder();
  static std::filesystem::path storageRoot();
  static void setDataFolder(std::filesystem::path folder);
  static void setAssetsFolder(std::filesystem::path folder);
  static void setStorageRoot(std::filesystem::path folder);

  // "/sdcard/Download/x" -> <storage root>/Download/x, with "." and ".." segments resolved (and
  // repeated slashes joined); a path whose ".." would climb out of the storage root gives an empty
  // path, which every file operation refuses. Other texts are returned unchanged.
  static std::filesystem::path onStorage(const std::string& sdcardPath);
  // The storage root's own text standing for "/sdcard", without a trailing slash.
  static std::string storageRootText();

  // Per-user defaults: $XDG_DATA_HOME/headset-client (or ~/.local/share/headset-client) for data,
  // <data>/sdcard for the storage root, and the assets folder beside the executable.
  static std::filesystem::path defaultDataFolder();
};

}  // namespace engine
