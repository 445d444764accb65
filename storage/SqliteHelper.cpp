#include "storage/SqliteHelper.h"
#include "engine/PrintableText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/ReadableFile.h"
#include "storage/SqlNames.h"
#include "storage/SqliteException.h"

namespace {

constexpr std::string_view kDataSource = "Data Source = ";
constexpr std::string_view kUriFile = "URI=file:";
constexpr const char* kConditionCounts =
    "colNames.Length!=colValues.Length || operations.Length!=colNames.Length || operations.Length!=colValues.Length";

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

void logFailure(const SqliteException& e) {
  const char* kind = e.code() != 0 ? sqlite3_errstr(e.code()) : "database layer";
  engine::Log::error(fmt::format("SqliteException ({}): {}\nstatement: {}", kind, e.what(),
                                 e.statement().empty() ? std::string("(none)") : e.statement()));
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + SqlNames::identifier(name);
  return out;
}

std::string placeholders(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

bool sameName(std::string_view a, std::string_view b) {
  // SQLite matches column names without regard to ASCII case.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void SqliteHelper::ConnectionCloser::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }

void SqliteHelper::Fail(const std::string& message, const std::string& statement) {
  SqliteException e(message, 0, statement);
  logFailure(e);
  throw e;
}

std::string SqliteHelper::FilePathOf(const std::string& connectionString) {
  const std::string_view text(connectionString);
  if (text.starts_with(kDataSource)) return std::string(text.substr(kDataSource.size()));
  if (text.starts_with(kUriFile)) return std::string(text.substr(kUriFile.size()));
  return {};
}

SqliteHelper::SqliteHelper(const std::string& connectionString, int busyTimeoutMs) {
  const std::string file = FilePathOf(connectionString);
  if (file.empty()) {
    engine::Log::info("创建数据库报错：the connection string names no database file: " + connectionString);
    return;
  }
  // SQLite takes a FIFO or a device in the file's place for a damaged disk ("disk I/O error"):
  // what is there is named instead.
  try {
    engine::ReadableFile probe(file);
  } catch (const std::system_error&) {
    // Missing (SQLite creates it) or not readable (SQLite says why).
  } catch (const std::exception& e) {
    engine::Log::info(std::string("创建数据库报错：") + e.what());
    return;
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, ConnectionCloser> connection(raw);
  if (rc != SQLITE_OK) {
    const std::string why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    engine::Log::info(fmt::format("创建数据库报错：{} ({}): {}", sqlite3_errstr(rc), why, file));
    return;
  }
  sqlite3_extended_result_codes(raw, 1);
  // A statement that meets another connection's commit waits for it rather than failing.
  sqlite3_busy_timeout(raw, busyTimeoutMs);
  shConnection = std::move(connection);
}

SqliteHelper::~SqliteHelper() { CloseConnection(); }

void SqliteHelper::CloseConnection() {
  shCommand.clear();
  if (auto last = shDataReader.lock()) last->Close();
  shDataReader.reset();
  for (auto& weak : openCursors_)
    if (auto cursor = weak.lock()) cursor->Close();
  openCursors_.clear();
  shConnection.reset();
}

std::string SqliteHelper::CreateTableText(const std::string& table_Name, const std::vector<std::string>& col_Names,
                                          const std::vector<std::string>& col_Types) {
  SqlNames::identifier(table_Name);
  if (col_Names.empty() || col_Names.size() != col_Types.size())
    throw SqliteException(fmt::format("a table needs one type per column and at least one column ({} names, {} types)",
                                      col_Names.size(), col_Types.size()));
  std::string text = "CREATE TABLE if not exists " + table_Name + "( " + SqlNames::identifier(col_Names[0]) + " " +
                     SqlNames::typeDeclaration(col_Types[0]);
  for (std::size_t i = 1; i < col_Names.size(); ++i)
    text += ", " + SqlNames::identifier(col_Names[i]) + " " + SqlNames::typeDeclaration(col_Types[i]);
  text += "  ) ";
  return text;
}

SqliteHelper::Cursor SqliteHelper::ExecuteQueryS_Logic(const std::string& queryString,
                                                       const std::vector<std::string>& values) {
  try {
    shCommand = queryString;
    sqlite3* db = shConnection.get();
    if (!db) throw SqliteException("the database connection is not open", SQLITE_MISUSE, queryString);

    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, queryString.c_str(), static_cast<int>(queryString.size()), &raw, &tail);
    OwnedStatement statement(raw);
    if (rc != SQLITE_OK) throw SqliteException(sqlite3_errmsg(db), sqlite3_extended_errcode(db), queryString);
    if (!statement) throw SqliteException("the text holds no statement", SQLITE_MISUSE, queryString);

    // Whatever follows the first statement may be blanks or comments only.
    if (tail && *tail) {
      sqlite3_stmt* extra = nullptr;
      const int tailRc = sqlite3_prepare_v2(db, tail, -1, &extra, nullptr);
      OwnedStatement extraOwner(extra);
      if (tailRc != SQLITE_OK || extra)
        throw SqliteException("only one statement may be run at a time", SQLITE_MISUSE, queryString);
    }

    const int parameters = sqlite3_bind_parameter_count(statement.get());
    if (parameters != static_cast<int>(values.size()))
      throw SqliteException(fmt::format("the statement takes {} values, {} were given", parameters, values.size()),
                            SQLITE_RANGE, queryString);
    for (std::size_t i = 0; i < values.size(); ++i) {
      rc = sqlite3_bind_text64(statement.get(), static_cast<int>(i + 1), values[i].data(), values[i].size(),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
      if (rc != SQLITE_OK) throw SqliteException(sqlite3_errmsg(db), sqlite3_extended_errcode(db), queryString);
    }

    rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      throw SqliteException(sqlite3_errmsg(db), sqlite3_extended_errcode(db), queryString);

    auto cursor = std::make_shared<SqliteDataReader>(statement.release(), rc, queryString);
    std::erase_if(openCursors_, [](const auto& weak) { return weak.expired(); });
    openCursors_.push_back(cursor);
    shDataReader = cursor;
    return cursor;
  } catch (const SqliteException& e) {
    logFailure(e);
    throw;
  }
}

SqliteHelper::Cursor SqliteHelper::Create_Table(const std::string& table_Name, const std::vector<std::string>& col_Names,
                                                const std::vector<std::string>& col_Types) {
  std::string text;
  try {
    text = CreateTableText(table_Name, col_Names, col_Types);
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  return ExecuteQueryS_Logic(text);
}

SqliteHelper::Cursor SqliteHelper::OverlayCreateTable(const std::string& table_Name,
                                                      const std::vector<std::string>& col_Names,
                                                      const std::vector<std::string>& col_Types) {
  return Create_Table(SqlNames::identifier(table_Name) + "_Temp", col_Names, col_Types);
}

std::string SqliteHelper::Conditions(const std::vector<std::string>& colNames, const std::vector<std::string>& operations,
                                     const char* joiner) const {
  std::string text;
  for (std::size_t i = 0; i < colNames.size(); ++i)
    text += (i == 0 ? "" : joiner) + SqlNames::identifier(colNames[i]) + " " + SqlNames::comparison(operations[i]) + " ?";
  return text;
}

SqliteHelper::Cursor SqliteHelper::ReadTheFullTable(const std::string& tableName) {
  std::string text;
  try {
    text = "SELECT * FROM " + SqlNames::identifier(tableName) + " ORDER BY rowid";
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  return ExecuteQueryS_Logic(text);
}

SqliteHelper::Cursor SqliteHelper::ReadTable(const std::string& tableName, const std::vector<std::string>& colNames,
                                             const std::vector<std::string>& operations,
                                             const std::vector<std::string>& colValues) {
  return ReadTable(tableName, {"*"}, colNames, operations, colValues);
}

SqliteHelper::Cursor SqliteHelper::ReadTable(const std::string& tableName, const std::vector<std::string>& items,
                                             const std::vector<std::string>& colNames,
                                             const std::vector<std::string>& operations,
                                             const std::vector<std::string>& colValues) {
  if (colNames.size() != colValues.size() || operations.size() != colNames.size()) Fail(kConditionCounts);
  std::string text;
  try {
    const bool all = items.size() == 1 && items[0] == "*";
    if (items.empty()) throw SqliteException("a read needs at least one column");
    text = "SELECT " + (all ? std::string("*") : joinedNames(items)) + " FROM " + SqlNames::identifier(tableName);
    if (!colNames.empty()) text += " WHERE " + Conditions(colNames, operations, " AND ");
    text += " ORDER BY rowid";
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  return ExecuteQueryS_Logic(text, colValues);
}

SqliteHelper::Cursor SqliteHelper::ReadTable(const std::string& tableName, const std::vector<std::string>& items,
                                             const std::string& colNames, const std::string& colValues) {
  return ReadTable(tableName, items, std::vector<std::string>{colNames}, std::vector<std::string>{"="},
                   std::vector<std::string>{colValues});
}

int SqliteHelper::GetCount(const std::string& tableName) {
  Cursor cursor = ReadTheFullTable(tableName);
  int count = 0;
  while (cursor->Read()) ++count;
  return count;
}

SqliteHelper::Cursor SqliteHelper::InsertValues(const std::string& tableName, const std::vector<std::string>& values) {
  int fieldCount = 0;
  {
    Cursor columns = ReadTheFullTable(tableName);
    fieldCount = columns->FieldCount();
  }
  if (static_cast<int>(values.size()) != fieldCount)
    Fail(fmt::format("values.Length!=fieldCount values.Length= {}  fieldCount= {}", values.size(), fieldCount));
  return ExecuteQueryS_Logic("INSERT INTO " + SqlNames::identifier(tableName) + " VALUES (" + placeholders(values.size()) + ")", values);
}

SqliteHelper::Cursor SqliteHelper::UpdateValues(const std::string& tableName, const std::vector<std::string>& colNames,
                                                const std::vector<std::string>& colValues, const std::string& key,
                                                const std::string& operation, const std::string& value) {
  if (colNames.size() != colValues.size()) Fail("colNames.Length!=colValues.Length");
  std::string text;
  try {
    if (colNames.empty()) throw SqliteException("an update needs at least one column");
    text = "UPDATE " + SqlNames::identifier(tableName) + " SET ";
    for (std::size_t i = 0; i < colNames.size(); ++i) text += (i == 0 ? "" : ", ") + SqlNames::identifier(colNames[i]) + " = ?";
    text += " WHERE " + SqlNames::identifier(key) + " " + SqlNames::comparison(operation) + " ?";
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  std::vector<std::string> bound = colValues;
  bound.push_back(value);
  return ExecuteQueryS_Logic(text, bound);
}

SqliteHelper::Cursor SqliteHelper::MoveTableValues(const std::string& oldtable, const std::vector<std::string>& fieldold,
                                                   const std::string& newtable, const std::vector<std::string>& fieldnew) {
  std::vector<std::string> from;
  std::vector<std::string> to;
  for (const auto& name : fieldold) {
    const auto match = std::find_if(fieldnew.begin(), fieldnew.end(), [&](const std::string& n) { return sameName(n, name); });
    if (match != fieldnew.end()) {
      from.push_back(name);
      to.push_back(*match);
    }
  }
  if (from.empty()) Fail(fmt::format("tables {} and {} have no column in common; nothing was copied", oldtable, newtable));
  std::string text;
  try {
    text = "INSERT INTO " + SqlNames::identifier(newtable) + " (" + joinedNames(to) + ") SELECT " + joinedNames(from) +
           " FROM " + SqlNames::identifier(oldtable) + " ORDER BY rowid";
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  return ExecuteQueryS_Logic(text);
}

SqliteHelper::Cursor SqliteHelper::DeleteValues(const std::string& tableName, const std::string& colNames,
                                                const std::string& operations, const std::string& colValues) {
  return DeleteValuesAND(tableName, {colNames}, {operations}, {colValues});
}

SqliteHelper::Cursor SqliteHelper::DeleteValuesAND(const std::string& tableName, const std::vector<std::string>& colNames,
                                                   const std::vector<std::string>& operations,
                                                   const std::vector<std::string>& colValues) {
  if (colNames.size() != colValues.size() || operations.size() != colNames.size()) Fail(kConditionCounts);
  std::string text;
  try {
    // No condition would delete every row: that is ClearTable's job, not an accident of empty lists.
    if (colNames.empty()) throw SqliteException("a delete needs at least one condition");
    text = "DELETE FROM " + SqlNames::identifier(tableName) + " WHERE " + Conditions(colNames, operations, " AND ");
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  return ExecuteQueryS_Logic(text, colValues);
}

SqliteHelper::Cursor SqliteHelper::DeleteValuesOR(const std::string& tableName, const std::vector<std::string>& colNames,
                                                  const std::vector<std::string>& operations,
                                                  const std::vector<std::string>& colValues) {
  if (colNames.size() != colValues.size() || operations.size() != colNames.size()) Fail(kConditionCounts);
  std::string text;
  try {
    if (colNames.empty()) throw SqliteException("a delete needs at least one condition");
    text = "DELETE FROM " + SqlNames::identifier(tableName) + " WHERE " + Conditions(colNames, operations, " OR ");
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  return ExecuteQueryS_Logic(text, colValues);
}

SqliteHelper::Cursor SqliteHelper::GetAllTable() {
  return ExecuteQueryS_Logic("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
}

SqliteHelper::Cursor SqliteHelper::GetAllFields(const std::string& name) {
  return ExecuteQueryS_Logic("SELECT * FROM pragma_table_info(?)", {name});
}

int SqliteHelper::CheckTable(const std::string& tableName) {
  const std::string text = "SELECT count(*) AS tables FROM sqlite_master WHERE type='table' AND name = ?";
  engine::Log::info("queryString:" + text);
  Cursor cursor = ExecuteQueryS_Logic(text, {tableName});
  return cursor->Read() ? std::stoi(cursor->GetString("tables")) : 0;
}

SqliteHelper::Cursor SqliteHelper::RenameTable(const std::string& OldTableName, const std::string& newTableName) {
  std::string text;
  try {
    text = "ALTER TABLE " + SqlNames::identifier(OldTableName) + " RENAME TO " + SqlNames::identifier(newTableName);
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  return ExecuteQueryS_Logic(text);
}

SqliteHelper::Cursor SqliteHelper::DelTable(const std::string& tableName) {
  std::string text;
  try {
    text = "DROP TABLE " + SqlNames::identifier(tableName);
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  engine::Log::info("queryString:" + text);
  return ExecuteQueryS_Logic(text);
}

SqliteHelper::Cursor SqliteHelper::ClearTable(const std::string& tableName) {
  std::string text;
  try {
    text = "DELETE FROM " + SqlNames::identifier(tableName);
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  engine::Log::info("queryString:" + text);
  return ExecuteQueryS_Logic(text);
}

SqliteHelper::Cursor SqliteHelper::SortTable(const std::string& tableName, const std::string& keyName, bool isAscending) {
  std::string text;
  try {
    text = "SELECT * FROM " + SqlNames::identifier(tableName) + " ORDER BY " + SqlNames::identifier(keyName) +
           (isAscending ? " ASC" : " DESC");
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  return ExecuteQueryS_Logic(text);
}

SqliteHelper::Cursor SqliteHelper::MathTable(const std::string& tableName, const std::string& MethodName,
                                             const std::string& KeyName) {
  std::string text;
  try {
    const std::string method = SqlNames::aggregate(MethodName);
    const std::string column = (KeyName == "*" && method == "count") ? KeyName : SqlNames::identifier(KeyName);
    text = "SELECT " + method + "(" + column + ") FROM " + SqlNames::identifier(tableName);
  } catch (const SqliteException& e) {
    Fail(e.what());
  }
  engine::Log::info("queryString:" + text);
  return ExecuteQueryS_Logic(text);
}

SqliteHelper::KeyToList SqliteHelper::TabToDic(SqliteHelper& sql, const std::string& tableName, const std::string& key,
                                               const std::vector<std::string>& value) {
  KeyToList dic;
  Cursor cursor = sql.ReadTheFullTable(tableName);
  while (cursor->Read()) {
    const std::string rowKey = cursor->GetString(key);
    engine::Log::info("执行了----" + rowKey);
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const auto& column : value) texts.push_back(cursor->GetString(column));
    if (!dic.insert(rowKey, std::move(texts)))
      Fail(fmt::format("the column {} of {} holds the key \"{}\" more than once", key, tableName, engine::printable(rowKey)),
           cursor->statementText());
  }
  return dic;
}

void SqliteHelper::InsertDicValues(SqliteHelper& sql, const std::string& tableName, const KeyToList& dic) {
  for (const auto& [key, values] : dic) sql.InsertValues(tableName, values);
}
