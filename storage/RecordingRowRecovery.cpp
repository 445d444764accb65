#include "storage/RecordingRowRecovery.h"
#include "engine/PrintableText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/Log.h"
#include "engine/HalfEvenRounding.h"
#include "storage/SqlNames.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_RecordData.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStampKey = "timeStampNs";
// The end of a long file is read in pieces of this size until a whole record is found.
constexpr std::size_t kTailPiece = 64 * 1024;
// A record is a few kilobytes at most: an end this long without one holds none.
constexpr std::size_t kTailLimit = 1024 * 1024;

// The time stamp of one whole record line; none for a torn or foreign line. The stamp is a member
// of the record's object wherever it stands (records start with "frameSeq" and carry it near
// their end), so the line is read as the JSON object it is, not by its first characters.
std::optional<std::int64_t> StampOf(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  if (line.empty() || line.front() != '{' || line.back() != '}') return std::nullopt;
  const nlohmann::json record = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!record.is_object()) return std::nullopt;
  const auto stamp = record.find(kStampKey);
  if (stamp == record.end()) return std::nullopt;
  if (stamp->is_number_integer() && !stamp->is_number_unsigned()) return stamp->get<std::int64_t>();
  if (stamp->is_number_unsigned() && stamp->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(stamp->get<std::uint64_t>());
  return std::nullopt;
}

// The last whole record line's time stamp, read from the file's end; a line torn by the kill is
// passed over. `after` is where the records start (after the header line).
std::optional<std::int64_t> LastStamp(std::ifstream& in, std::uint64_t length, std::uint64_t after) {
  std::string tail;
  std::uint64_t from = length;
  while (from > after && tail.size() < kTailLimit) {
    const std::uint64_t piece = std::min<std::uint64_t>(kTailPiece, from - after);
    from -= piece;
    std::string block(piece, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(from));
    if (!in.read(block.data(), static_cast<std::streamsize>(piece))) return std::nullopt;
    tail = block + tail;
    // Until the records' start is reached, the text before the first line end may be part of a line.
    std::size_t begin = 0;
    if (from > after) {
      const std::size_t lineEnd = tail.find('\n');
      if (lineEnd == std::string::npos) continue;
      begin = lineEnd + 1;
    }
    std::size_t end = tail.size();
    while (end > begin) {
      const std::size_t lineEnd = tail.rfind('\n', end - 1);
      const std::size_t lineStart = lineEnd == std::string::npos || lineEnd < begin ? begin : lineEnd + 1;
      if (const auto stamp = StampOf(std::string_view(tail).substr(lineStart, end - lineStart))) return stamp;
      if (lineStart == begin) break;
      end = lineEnd;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<RecordingRowRecovery::FolderName> RecordingRowRecovery::ParseFolderName(const std::string& name) {
  // yyyy-MM-dd-HH-mm-ss: digits with a dash after each of the first five fields.
  static constexpr std::string_view kShape = "dddd-dd-dd-dd-dd-dd";
  if (name.size() < kShape.size() + 2 || name[kShape.size()] != '-') return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    if (kShape[i] == 'd' ? !digit : name[i] != '-') return std::nullopt;
  }
  return FolderName{name.substr(0, kShape.size()), name.substr(kShape.size() + 1)};
}

std::optional<RecordingRowRecovery::Span> RecordingRowRecovery::RecordSpan(const fs::path& trackingFile) {
  std::ifstream in(trackingFile, std::ios::binary);
  if (!in) return std::nullopt;
  std::string header;
  std::string first;
  if (!std::getline(in, header) || !std::getline(in, first) || in.eof()) return std::nullopt;
  const auto firstNs = StampOf(first);
  if (!firstNs) return std::nullopt;
  std::error_code error;
  const auto length = fs::file_size(trackingFile, error);
  if (error) return std::nullopt;
  const auto lastNs = LastStamp(in, length, header.size() + 1);
  if (!lastNs) return std::nullopt;
  return Span{*firstNs, *lastNs};
}

int RecordingRowRecovery::Recover(Sqlite_C& database, const fs::path& downloadFolder) {
  int added = 0;
  std::error_code error;
  std::vector<fs::path> folders;
  for (const auto& task : fs::directory_iterator(downloadFolder, error)) {
    if (!task.is_directory(error)) continue;
    std::error_code inner;
    for (const auto& recording : fs::directory_iterator(task.path(), inner))
      if (recording.is_directory(inner)) folders.push_back(recording.path());
  }
  for (const fs::path& folder : folders) {
    const auto name = ParseFolderName(folder.filename().string());
    if (!name) continue;
    const fs::path tracking = folder / ("trackingData_" + name->time + ".txt");
    if (!fs::is_regular_file(tracking, error)) continue;
    const std::string id = name->serial + "-" + name->time;
    try {
      if (!database.TabToList<Table_RecordData>(Sqlite_C::kDataBase, id).empty()) continue;
      const auto span = RecordSpan(tracking);
      // A file with its header alone (killed before the first tick) is a recording of no length.
      const double seconds = span && span->lastNs > span->firstNs
                                 ? static_cast<double>(span->lastNs - span->firstNs) / 1e9
                                 : 0.0;
      const std::string day = name->time.substr(0, 4) + name->time.substr(5, 2) + name->time.substr(8, 2);
      const std::string length = HalfEvenRounding::Text(seconds);
      database.InsertValues<Table_RecordData>(Sqlite_C::kDataBase, {id, day, length});
      ++added;
      engine::Log::info(fmt::format(
          "[RecordingRowRecovery] {} had no database row (its recording was not closed); the row was made from its "
          "tracking file: {} s",
          engine::printable(tracking.string()), length));
    } catch (const std::exception& e) {
      engine::Log::error(fmt::format("[RecordingRowRecovery] No row for {}: {}", engine::printable(tracking.string()),
                                     e.what()));
    }
  }
  return added;
}
