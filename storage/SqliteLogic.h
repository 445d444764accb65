#pragma once
// The generic table operations: each is a template over a table class (ISqliteBase) and works
// through a given SqliteHelper on the table of the given name. Stateless.
#include <memory>
#include <string>
#include <vector>

#include "storage/ISqliteBase.h"
#include "engine/InsertionOrderedMap.h"
#include "storage/SqliteHelper.h"
#include "storage/TableMould.h"

class SqliteLogic {
 public:
  // Opens a database from a whole connection string.
  std::shared_ptr<SqliteHelper> Init(const std::string& path) const;

  template <SqliteTable T>
  T GetSqliteTable(const std::string& tablename = std::string(T::kTableName)) const {
    T table;
    table.Init(tablename);
    return table;
  }

  template <SqliteTable T>
  void CreateTable(SqliteHelper& sqlite, const std::string& tablename) const {
    const T table = GetSqliteTable<T>(tablename);
    CreateTable(sqlite, table.Name, table.Fields, table.FieldType);
  }

  // The column texts of the rows whose key equals `value`, row after row, each in T's column order.
  template <SqliteTable T>
  std::vector<std::string> TabToList(SqliteHelper& sql, const std::string& tablename, const std::string& value) const {
    const T table = GetSqliteTable<T>(tablename);
    return ListOf(sql, table.Name, table.Key, table.Fields, value);
  }

  template <SqliteTable T>
  SqlRowMap TabToDicAll(SqliteHelper& sql, const std::string& tablename) const {
    const T table = GetSqliteTable<T>(tablename);
    SqliteHelper::Cursor cursor = sql.ReadTheFullTable(table.Name);
    return RowsOf(*cursor, table.Key, table.Fields);
  }

  template <SqliteTable T>
  SqlRowMap ConditionQuery(SqliteHelper& sql, const std::string& tablename, const std::vector<std::string>& colNames,
                           const std::vector<std::string>& operations, const std::vector<std::string>& colValues) const {
    const T table = GetSqliteTable<T>(tablename);
    SqliteHelper::Cursor cursor = sql.ReadTable(table.Name, colNames, operations, colValues);
    return RowsOf(*cursor, table.Key, table.Fields);
  }

  SqliteHelper::Cursor InsertValues(SqliteHelper& sql, const std::string& tableName,
                                    const std::vector<std::string>& strs) const {
    return sql.InsertValues(tableName, strs);
  }

  void CreateTable(SqliteHelper& sqlite, const std::string& tablename, const std::vector<std::string>& Fields,
                   const std::vector<std::string>& FieldType) const;

  SqlRowMap TabToDicAll(SqliteHelper& sql, const TableMould& tableMould) const;

  // Column name to text for the row whose key equals `value` (empty when there is none).
  template <SqliteTable T>
  SqlRow TabToDic(SqliteHelper& sql, const std::string& tablename, const std::string& value) const {
    const T table = GetSqliteTable<T>(tablename);
    SqliteHelper::Cursor cursor = sql.ReadTable(table.Name, std::vector<std::string>{table.Key}, std::vector<std::string>{"="},
                                                 std::vector<std::string>{value});
    SqlRowMap rows = RowsOf(*cursor, table.Key, table.Fields);
    return rows.empty() ? SqlRow{} : rows.begin()->second;
  }

  // The schema of every table of the database.
  InsertionOrderedMap<std::string, TableMould> GetAllQuery(SqliteHelper& sql) const;

  // Brings an existing table to T's schema, keeping the rows in the columns both have. All of it
  // runs in one savepoint: on any failure nothing has changed.
  template <SqliteTable T>
  void OverlayCreateTable(SqliteHelper& sqlite, const std::string& tablename) const {
    const T table = GetSqliteTable<T>(tablename);
    Migrate(sqlite, table.Name, table.Fields, table.FieldType);
  }

 private:
  static std::vector<std::string> ListOf(SqliteHelper& sql, const std::string& tableName, const std::string& key,
                                         const std::vector<std::string>& fields, const std::string& value);
  // A SqliteException naming the first of `fields` that the result lacks.
  static void RequireColumns(const SqliteDataReader& cursor, const std::vector<std::string>& fields);
  static SqlRowMap RowsOf(SqliteDataReader& cursor, const std::string& key, const std::vector<std::string>& fields);
  static void Migrate(SqliteHelper& sqlite, const std::string& tableName, const std::vector<std::string>& fields,
                      const std::vector<std::string>& types);
};
