#pragma once
// Adds the finished recordings' rows to Table_RecordData on a thread of its own, over a
// connection of its own, one after another in the order they were handed over. A commit waits for
// the disk (1-26 ms, hundreds of milliseconds on a busy machine), and the main thread, which hands
// the row over at a recording's stop, must not wait with it. The row is as safe once written as
// before: the database keeps its journal and its full syncs.
//
// A row that cannot be added (a key already stored, a database that cannot be opened) is logged at
// error level by the database layer, as every failed statement is, and dropped; the next ones are
// still written.
#include <memory>
#include <string>
#include <vector>

#include "engine/OrderedWorker.h"

class SqliteHelper;

class RecordingRowWriter {
 public:
  // `connectionString` names the database as Sqlite_C registers it; it is opened at the first row.
  explicit RecordingRowWriter(std::string connectionString);
  // Writes what is still handed over, then ends the thread.
  ~RecordingRowWriter();

  // Hands one row over (its values in column order) and returns at once.
  void Add(std::vector<std::string> row) { worker_.add(std::move(row)); }
  // Whether a row handed over is not yet written (or dropped).
  bool Pending() const { return worker_.pending(); }
  // Returns once every row handed over so far is written (or dropped).
  void WaitUntilWritten() const { worker_.waitUntilDone(); }

 private:
  void Write(const std::vector<std::string>& row);  // on the worker's thread

  const std::string connectionString_;
  std::unique_ptr<SqliteHelper> connection_;  // the worker's own
  engine::OrderedWorker<std::vector<std::string>> worker_;  // last: ends before the connection goes
};
