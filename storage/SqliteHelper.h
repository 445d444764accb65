#pragma once
// One open SQLite database: builds each kind of statement and runs every one through a single
// executor. Values are always bound as text parameters; table names, column names, type
// declarations, operators and aggregate names are checked (SqlNames) before they go into a
// statement's text. Every failure is logged at error level and raised as a SqliteException.
//
// Ownership: the helper owns its connection; each executed statement belongs to the cursor that
// the executor returns (finalized when the caller drops it). Closing the helper closes every cursor
// still open and then the connection, so nothing dangles.
#include <memory>
#include <string>
#include <vector>

#include "engine/InsertionOrderedMap.h"
#include "storage/SqliteDataReader.h"

struct sqlite3;

class SqliteHelper {
 public:
  using Cursor = std::shared_ptr<SqliteDataReader>;
  using KeyToList = InsertionOrderedMap<std::string, std::vector<std::string>>;

  // How long a statement waits for another connection's hold on the database (the recordings' rows
  // are written over a connection of their own, RecordingRowWriter) before it fails.
  static constexpr int kBusyTimeoutMs = 2000;

  // "Data Source = FILE" or "URI=file:FILE". SQLite creates the file when it is missing. A failure
  // is logged ("创建数据库报错：...") and leaves the helper without a connection.
  explicit SqliteHelper(const std::string& connectionString, int busyTimeoutMs = kBusyTimeoutMs);
  ~SqliteHelper();
  SqliteHelper(const SqliteHelper&) = delete;
  SqliteHelper& operator=(const SqliteHelper&) = delete;

  // The file a connection string names ("" when it is of neither form).
  static std::string FilePathOf(const std::string& connectionString);
  // "CREATE TABLE if not exists NAME( C1 T1, C2 T2  ) ": the text every table is created with.
  static std::string CreateTableText(const std::string& table_Name, const std::vector<std::string>& col_Names,
                                     const std::vector<std::string>& col_Types);

  bool IsOpen() const { return shConnection != nullptr; }

  // The executor: exactly one statement, `values` bound to its parameters in order.
  Cursor ExecuteQueryS_Logic(const std::string& queryString, const std::vector<std::string>& values = {});

  Cursor Create_Table(const std::string& table_Name, const std::vector<std::string>& col_Names,
                      const std::vector<std::string>& col_Types);
  // Every row, in insertion order.
  Cursor ReadTheFullTable(const std::string& tableName);
  // The rows meeting every condition colNames[i] operations[i] colValues[i], in insertion order.
  Cursor ReadTable(const std::string& tableName, const std::vector<std::string>& colNames,
                   const std::vector<std::string>& operations, const std::vector<std::string>& colValues);
  int GetCount(const std::string& tableName);
  Cursor InsertValues(const std::string& tableName, const std::vector<std::string>& values);
  Cursor UpdateValues(const std::string& tableName, const std::vector<std::string>& colNames,
                      const std::vector<std::string>& colValues, const std::string& key, const std::string& operation,
                      const std::string& value);
  void CloseConnection();

  Cursor OverlayCreateTable(const std::string& table_Name, const std::vector<std::string>& col_Names,
                            const std::vector<std::string>& col_Types);
  // Only the columns in `items`.
  Cursor ReadTable(const std::string& tableName, const std::vector<std::string>& items,
                   const std::vector<std::string>& colNames, const std::vector<std::string>& operations,
                   const std::vector<std::string>& colValues);
  // Only the columns in `items`, of the rows whose one column `colNames` equals `colValues`.
  Cursor ReadTable(const std::string& tableName, const std::vector<std::string>& items, const std::string& colNames,
                   const std::string& colValues);
  // Copies every row for the columns in both lists (in the order of `fieldold`); a
  // SqliteException, and no statement run, when they have no column in common.
  Cursor MoveTableValues(const std::string& oldtable, const std::vector<std::string>& fieldold,
                         const std::string& newtable, const std::vector<std::string>& fieldnew);
  Cursor DeleteValues(const std::string& tableName, const std::string& colNames, const std::string& operations,
                      const std::string& colValues);
  Cursor DeleteValuesAND(const std::string& tableName, const std::vector<std::string>& colNames,
                         const std::vector<std::string>& operations, const std::vector<std::string>& colValues);
  Cursor DeleteValuesOR(const std::string& tableName, const std::vector<std::string>& colNames,
                        const std::vector<std::string>& operations, const std::vector<std::string>& colValues);
  Cursor GetAllTable();
  // Columns cid, name, type, notnull, dflt_value, pk of one table; the name is a bound value.
  Cursor GetAllFields(const std::string& name);
  int CheckTable(const std::string& tableName);
  Cursor RenameTable(const std::string& OldTableName, const std::string& newTableName);
  Cursor DelTable(const std::string& tableName);
  Cursor ClearTable(const std::string& tableName);
  Cursor SortTable(const std::string& tableName, const std::string& keyName, bool isAscending);
  Cursor MathTable(const std::string& tableName, const std::string& MethodName, const std::string& KeyName);

  static KeyToList TabToDic(SqliteHelper& sql, const std::string& tableName, const std::string& key,
                            const std::vector<std::string>& value);
  static void InsertDicValues(SqliteHelper& sql, const std::string& tableName, const KeyToList& dic);

  // Logs a failure of the layer itself at error level and raises it.
  [[noreturn]] static void Fail(const std::string& message, const std::string& statement = {});

 private:
  struct ConnectionCloser {
    void operator()(sqlite3* connection) const;
  };
  std::string Conditions(const std::vector<std::string>& colNames, const std::vector<std::string>& operations,
                         const char* joiner) const;

 public:
  std::unique_ptr<sqlite3, ConnectionCloser> shConnection;
  // The text of the last statement run on the connection.
  std::string shCommand;
  // The cursor of the last statement executed, while its caller still holds it.
  std::weak_ptr<SqliteDataReader> shDataReader;

 private:
  std::vector<std::weak_ptr<SqliteDataReader>> openCursors_;
};
