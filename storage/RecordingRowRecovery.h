#pragma once
// Rows for recordings that the database never heard of. A recording's row is added only when it
// is closed; one ended by a crash or a kill keeps its tracking file (written line by line) but has
// no row, so after a restart it could be neither counted nor listed. At start, every recording
// folder under Download/<task>/ whose tracking file has no row gets one made from the file: the
// identifiers from the folder's name, the length from the time stamps of the first and last
// records. Nothing is deleted or changed on disk.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class Sqlite_C;

class RecordingRowRecovery {
 public:
  // The name parts of a recording folder "<start time>-<serial number>".
  struct FolderName {
    std::string time;    // yyyy-MM-dd-HH-mm-ss
    std::string serial;
  };
  // The first and last record time stamps of a tracking file (nanoseconds).
  struct Span {
    std::int64_t firstNs = 0;
    std::int64_t lastNs = 0;
  };

  // Adds the missing rows for the recordings under `downloadFolder`; returns how many it added.
  static int Recover(Sqlite_C& database, const std::filesystem::path& downloadFolder);

  static std::optional<FolderName> ParseFolderName(const std::string& name);
  // None when the file holds no record after its header line.
  static std::optional<Span> RecordSpan(const std::filesystem::path& trackingFile);
};
