#include "storage/RecordingRowWriter.h"

#include <exception>
#include <utility>

#include "storage/SqliteHelper.h"
#include "storage/Table_RecordData.h"

namespace {

// The main thread's connection may hold the database for a moment (a read, a setting saved);
// the row waits for it rather than being lost.
constexpr int kRowBusyTimeoutMs = 30000;

}  // namespace

RecordingRowWriter::RecordingRowWriter(std::string connectionString)
    : connectionString_(std::move(connectionString)), worker_([this](const std::vector<std::string>& row) { Write(row); }) {}

RecordingRowWriter::~RecordingRowWriter() = default;

void RecordingRowWriter::Write(const std::vector<std::string>& row) {
  try {
    if (!connection_) connection_ = std::make_unique<SqliteHelper>(connectionString_, kRowBusyTimeoutMs);
    connection_->InsertValues(std::string(Table_RecordData::kTableName), row);
  } catch (const std::exception&) {
    // Logged by the database layer with the statement; the row is dropped. A database that
    // could not be opened is tried again with the next row.
    if (connection_ && !connection_->IsOpen()) connection_.reset();
  }
}
