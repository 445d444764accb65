#include "storage/SqliteLogic.h"
#include "engine/PrintableText.h"

#include <fmt/format.h>

#include "engine/Log.h"
#include "storage/SqlNames.h"
#include "storage/SqliteException.h"

namespace {

constexpr const char* kMigrationSavepoint = "overlay_create_table";

std::vector<std::string> columnNames(SqliteHelper& sqlite, const std::string& tableName) {
  std::vector<std::string> names;
  SqliteHelper::Cursor cursor = sqlite.GetAllFields(tableName);
  while (cursor->Read()) names.push_back(cursor->GetString("name"));
  return names;
}

}  // namespace

std::shared_ptr<SqliteHelper> SqliteLogic::Init(const std::string& path) const {
  return std::make_shared<SqliteHelper>(path);
}

void SqliteLogic::CreateTable(SqliteHelper& sqlite, const std::string& tablename, const std::vector<std::string>& Fields,
                              const std::vector<std::string>& FieldType) const {
  sqlite.Create_Table(tablename, Fields, FieldType);
}

std::vector<std::string> SqliteLogic::ListOf(SqliteHelper& sql, const std::string& tableName, const std::string& key,
                                             const std::vector<std::string>& fields, const std::string& value) {
  std::vector<std::string> list;
  SqliteHelper::Cursor cursor = sql.ReadTable(tableName, std::vector<std::string>{key}, std::vector<std::string>{"="},
                                                 std::vector<std::string>{value});
  RequireColumns(*cursor, fields);
  while (cursor->Read())
    for (const auto& field : fields) list.push_back(cursor->GetString(field));
  return list;
}

void SqliteLogic::RequireColumns(const SqliteDataReader& cursor, const std::vector<std::string>& fields) {
  for (const auto& field : fields)
    if (!cursor.HasColumn(field))
      SqliteHelper::Fail(fmt::format("the stored table lacks the column \"{}\"", field), cursor.statementText());
}

SqlRowMap SqliteLogic::RowsOf(SqliteDataReader& cursor, const std::string& key, const std::vector<std::string>& fields) {
  SqlRowMap rows;
  RequireColumns(cursor, fields);
  if (!cursor.HasColumn(key))
    SqliteHelper::Fail(fmt::format("the stored table lacks the key column \"{}\"", key), cursor.statementText());
  while (cursor.Read()) {
    SqlRow row;
    for (const auto& field : fields) row.insert(field, cursor.GetString(field));
    std::string rowKey = cursor.GetString(key);
    if (!rows.insert(rowKey, std::move(row)))
      SqliteHelper::Fail(fmt::format("the key column \"{}\" holds \"{}\" more than once", key, engine::printable(rowKey)),
                         cursor.statementText());
  }
  return rows;
}

SqlRowMap SqliteLogic::TabToDicAll(SqliteHelper& sql, const TableMould& tableMould) const {
  if (tableMould.Key.empty()) SqliteHelper::Fail(fmt::format("table {} has no key column to map rows by", tableMould.Name));
  SqliteHelper::Cursor cursor = sql.ReadTheFullTable(tableMould.Name);
  return RowsOf(*cursor, tableMould.Key, tableMould.Fields);
}

InsertionOrderedMap<std::string, TableMould> SqliteLogic::GetAllQuery(SqliteHelper& sql) const {
  std::vector<std::string> tables;
  {
    SqliteHelper::Cursor cursor = sql.GetAllTable();
    while (cursor->Read()) tables.push_back(cursor->GetString("name"));
  }
  InsertionOrderedMap<std::string, TableMould> schema;
  for (const auto& name : tables) {
    engine::Log::info("表名: " + name);
    TableMould mould;
    mould.Name = name;
    SqliteHelper::Cursor cursor = sql.GetAllFields(name);
    while (cursor->Read()) {
      mould.Fields.push_back(cursor->GetString("name"));
      mould.FieldType.push_back(cursor->GetString("type"));
      if (mould.Key.empty() && cursor->GetString("pk") == "1") mould.Key = mould.Fields.back();
    }
    schema.insert(name, std::move(mould));
  }
  return schema;
}

void SqliteLogic::Migrate(SqliteHelper& sqlite, const std::string& tableName, const std::vector<std::string>& fields,
                          const std::vector<std::string>& types) {
  const std::string temp = SqlNames::isIdentifier(tableName) ? tableName + "_Temp" : tableName;
  sqlite.ExecuteQueryS_Logic(fmt::format("SAVEPOINT {}", kMigrationSavepoint));
  try {
    sqlite.Create_Table(tableName, fields, types);
    // A table of that name would take the copy alongside rows of its own; leave it to its owner.
    if (sqlite.CheckTable(temp) > 0)
      SqliteHelper::Fail(fmt::format("table {} already exists; the table {} was left as it is", temp, tableName));
    const std::vector<std::string> existing = columnNames(sqlite, tableName);
    sqlite.OverlayCreateTable(tableName, fields, types);
    sqlite.MoveTableValues(tableName, existing, temp, fields);
    sqlite.DelTable(tableName);
    sqlite.RenameTable(temp, tableName);
    sqlite.ExecuteQueryS_Logic(fmt::format("RELEASE {}", kMigrationSavepoint));
  } catch (...) {
    try {
      sqlite.ExecuteQueryS_Logic(fmt::format("ROLLBACK TO {}", kMigrationSavepoint));
      sqlite.ExecuteQueryS_Logic(fmt::format("RELEASE {}", kMigrationSavepoint));
    } catch (const std::exception&) {
      // Already logged by the executor; the first failure is the one to pass on.
    }
    throw;
  }
}
