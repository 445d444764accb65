#include "storage/RecordingRowWriter.h"

#include <sqlite3.h>

#include <exception>

#include "storage/SqliteHelper.h"
#include "storage/Table_RecordData.h"

namespace {

// The main thread's connection may hold the database for a moment (a read, a setting saved);
// the row waits for it rather than being lost.
constexpr int kBusyTimeoutMs = 30000;

}  // namespace

RecordingRowWriter::RecordingRowWriter(std::string connectionString)
    : connectionString_(std::move(connectionString)), thread_([this] { Run(); }) {}

RecordingRowWriter::~RecordingRowWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RecordingRowWriter::Add(std::vector<std::string> row) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(row));
  }
  wake_.notify_one();
}

bool RecordingRowWriter::Pending() const {
  std::lock_guard lock(mutex_);
  return writing_ || !queue_.empty();
}

void RecordingRowWriter::WaitUntilWritten() const {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return !writing_ && queue_.empty(); });
}

void RecordingRowWriter::Run() {
  std::unique_ptr<SqliteHelper> connection;
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with everything written
    const std::vector<std::string> row = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    try {
      if (!connection) {
        connection = std::make_unique<SqliteHelper>(connectionString_);
        if (connection->IsOpen()) sqlite3_busy_timeout(connection->shConnection.get(), kBusyTimeoutMs);
      }
      connection->InsertValues(std::string(Table_RecordData::kTableName), row);
    } catch (const std::exception&) {
      // Logged by the database layer with the statement; the row is dropped. A database that
      // could not be opened is tried again with the next row.
      if (!connection->IsOpen()) connection.reset();
    }
    lock.lock();
    writing_ = false;
    written_.notify_all();
  }
}
