#include "storage/SqliteDataReader.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include "engine/Log.h"
#include "storage/SqliteException.h"

SqliteDataReader::SqliteDataReader(sqlite3_stmt* statement, int firstStep, std::string statementText)
    : statement_(statement), text_(std::move(statementText)) {
  firstHasRow_ = firstStep == SQLITE_ROW;
  fieldCount_ = sqlite3_column_count(statement_);
  recordsAffected_ = sqlite3_changes(sqlite3_db_handle(statement_));
  names_.reserve(static_cast<std::size_t>(fieldCount_));
  for (int i = 0; i < fieldCount_; ++i) {
    const char* name = sqlite3_column_name(statement_, i);
    names_.emplace_back(name ? name : "");
    // The first column of a name wins, as a lookup by name in a join would expect.
    ordinals_.emplace(names_.back(), i);
  }
}

SqliteDataReader::~SqliteDataReader() { Close(); }

void SqliteDataReader::Close() {
  if (!statement_) return;
  sqlite3_finalize(statement_);
  statement_ = nullptr;
  onRow_ = false;
}

bool SqliteDataReader::Read() {
  if (!statement_) throw SqliteException("the cursor is closed", 0, text_);
  if (firstPending_) {
    firstPending_ = false;
    onRow_ = firstHasRow_;
    return onRow_;
  }
  if (!onRow_) return false;
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  onRow_ = false;
  if (rc == SQLITE_DONE) return false;
  const int code = sqlite3_extended_errcode(sqlite3_db_handle(statement_));
  const std::string message = sqlite3_errmsg(sqlite3_db_handle(statement_));
  engine::Log::error(fmt::format("SqliteException ({}): {}\nstatement: {}", sqlite3_errstr(code), message, text_));
  throw SqliteException(message, code, text_);
}

const std::string& SqliteDataReader::GetName(int ordinal) const {
  if (ordinal < 0 || ordinal >= fieldCount_)
    throw SqliteException(fmt::format("column {} is outside the result's {} columns", ordinal, fieldCount_), 0, text_);
  return names_[static_cast<std::size_t>(ordinal)];
}

bool SqliteDataReader::HasColumn(std::string_view name) const { return ordinals_.find(name) != ordinals_.end(); }

int SqliteDataReader::GetOrdinal(std::string_view name) const {
  const auto it = ordinals_.find(name);
  if (it == ordinals_.end())
    throw SqliteException(fmt::format("the result has no column named \"{}\"", name), 0, text_);
  return it->second;
}

void SqliteDataReader::requireRow() const {
  if (!statement_) throw SqliteException("the cursor is closed", 0, text_);
  if (!onRow_) throw SqliteException("the cursor is not on a row", 0, text_);
}

std::string SqliteDataReader::GetString(int ordinal) const {
  requireRow();
  GetName(ordinal);  // range check
  const auto* bytes = sqlite3_column_text(statement_, ordinal);
  if (!bytes) return {};
  const int size = sqlite3_column_bytes(statement_, ordinal);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

std::string SqliteDataReader::GetString(std::string_view name) const { return GetString(GetOrdinal(name)); }

bool SqliteDataReader::IsDBNull(std::string_view name) const {
  requireRow();
  return sqlite3_column_type(statement_, GetOrdinal(name)) == SQLITE_NULL;
}
