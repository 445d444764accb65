#pragma once
// Plain text files and folders by full path. Paths under "/sdcard" are taken on the storage root
// that stands for the headset's shared storage (engine::Paths::onStorage); messages name the path
// as it was given. Files are read as UTF-8 (a leading byte-order mark is skipped) with lines ending
// at LF, CR LF or CR; they are written as UTF-8 without a mark, each written line ending in LF.
// A rewrite goes to a temporary file beside the old one that is then renamed over it, so the old
// file stays whole until the new one is complete. Every operation catches its own errors and
// reports them through its messages (UpdateDisplay, the engine log at info level) or its result.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "storage/FolderInfo.h"

class TxtFileManager : public engine::Component {
  ENGINE_COMPONENT(TxtFileManager)
 public:
  static inline TxtFileManager* Ins = nullptr;

  // The first line ("" when the file is missing (it is then created empty), empty or unreadable).
  std::string ReadFirstLine(const std::string& filePath);
  // The same, read only as far as a caller can use: a first line longer than `maxBytes` gives its
  // first maxBytes + 1 bytes, so that a result longer than `maxBytes` tells that the line goes on.
  std::string ReadFirstLine(const std::string& filePath, std::size_t maxBytes);
  void CreateTxtFile(const std::string& filePath);
  void WriteFirstLine(const std::string& filePath, const std::string& initialData);
  void ModifyFirstLine(const std::string& filePath, const std::string& modifiedData);
  void DeleteFile(const std::string& filePath);
  bool FileExists(const std::string& filePath);
  // The whole text, or "文件不存在" / "读取失败: ..." as the result.
  std::string GetAllFileContent(const std::string& filePath);
  std::vector<FolderInfo> GetSubfolderInfo(const std::string& directoryPath);
  void UpdateDisplay(const std::string& message);

  static void describe(engine::OperationTable<TxtFileManager>& ops);

  // The lines of a file's text: the mark skipped, split at LF, CR LF or CR; an ending line break
  // makes no empty last line.
  static std::vector<std::string> SplitLines(const std::string& bytes);

 protected:
  void onCreated() override { Ins = this; }
  void onDestroyed() override {
    if (Ins == this) Ins = nullptr;
  }
};
