#pragma once
// The application's folders for a benchmark that runs the application's own scene: the data
// folder, the shared storage ("sdcard") and the assets in a fresh folder of the benchmark's own,
// set on engine::Paths as main() sets them from its options, and the preferences read anew from
// there. The folder goes, with everything in it, at the end.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/Paths.h"
#include "engine/Preferences.h"

namespace bench_support {

class AppFolders {
 public:
  // The folder is `stem`-PID under the system's temporary folder.
  explicit AppFolders(const std::string& stem)
      : root_(std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(data());
    std::filesystem::create_directories(storage());
    engine::Paths::setDataFolder(data());
    engine::Paths::setStorageRoot(storage());
    engine::Paths::setAssetsFolder(root_ / "assets");
    engine::Preferences::reload();
  }
  ~AppFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  AppFolders(const AppFolders&) = delete;
  AppFolders& operator=(const AppFolders&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data() const { return root_ / "data"; }
  std::filesystem::path storage() const { return root_ / "sdcard"; }

 private:
  std::filesystem::path root_;
};

}  // namespace bench_support
