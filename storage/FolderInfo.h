#pragma once
// One subfolder found by TxtFileManager::GetSubfolderInfo.
#include <string>

struct FolderInfo {
  std::string name;      // the last component of the folder's path
  std::string fullPath;  // the listed directory's path joined with the folder's name

  bool operator==(const FolderInfo&) const = default;
};
