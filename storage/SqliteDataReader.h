#pragma once
// The cursor of one executed statement. The executor has already taken the first step (so a
// change or a constraint error happens at execution); Read() hands out that first row and steps
// on from there. Columns are read by name; a NULL reads as the empty text. The statement is
// finalized when the cursor is closed or destroyed, whichever comes first; the SqliteHelper that
// made it closes it at the latest when the connection closes.
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

class SqliteDataReader {
 public:
  // Takes ownership of `statement`; `firstStep` is the result code of its first step.
  SqliteDataReader(sqlite3_stmt* statement, int firstStep, std::string statementText);
  ~SqliteDataReader();
  SqliteDataReader(const SqliteDataReader&) = delete;
  SqliteDataReader& operator=(const SqliteDataReader&) = delete;

  // Moves to the next row: true while there is one.
  bool Read();
  int FieldCount() const { return fieldCount_; }
  const std::string& GetName(int ordinal) const;
  // The position of the column with this name; a SqliteException when the result has none.
  int GetOrdinal(std::string_view name) const;
  bool HasColumn(std::string_view name) const;
  // The current row's column as text ("" for NULL).
  std::string GetString(std::string_view name) const;
  std::string GetString(int ordinal) const;
  bool IsDBNull(std::string_view name) const;
  // Rows changed by the statement, as SQLite counted them at execution.
  int RecordsAffected() const { return recordsAffected_; }

  void Close();
  bool IsClosed() const { return statement_ == nullptr; }
  const std::string& statementText() const { return text_; }

 private:
  void requireRow() const;

  sqlite3_stmt* statement_;
  std::string text_;
  int fieldCount_ = 0;
  int recordsAffected_ = 0;
  bool firstPending_ = true;
  bool firstHasRow_ = false;
  bool onRow_ = false;
  std::vector<std::string> names_;
  std::map<std::string, int, std::less<>> ordinals_;
};
