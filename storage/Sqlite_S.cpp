#include "storage/Sqlite_S.h"

#include <filesystem>

#include "engine/Log.h"
#include "engine/Paths.h"

void Sqlite_S::onCreated() {
  Ins = this;
  CreateDirectory();
}

void Sqlite_S::onDestroyed() {
  if (Ins == this) Ins = nullptr;
}

void Sqlite_S::CreateDirectory() {
  const std::filesystem::path data = engine::Paths::dataFolder();
  for (std::string_view folder : kFolders) {
    const std::filesystem::path path = data / folder;
    if (std::filesystem::is_directory(path)) continue;
    std::filesystem::create_directories(path);
    engine::Log::info("Folder created: " + path.string());
  }
}
