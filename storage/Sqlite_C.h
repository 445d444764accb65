#pragma once
// The database registry of the scene: one open SqliteHelper per database name, and every table
// operation by database name and table class. When created it opens the application's database
// "DataBase" in the persistent data folder and creates the three tables; the connections close
// when it is destroyed or the application quits.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "storage/ISqliteBase.h"
#include "engine/InsertionOrderedMap.h"
#include "storage/SqliteHelper.h"
#include "storage/SqliteLogic.h"
#include "storage/TableMould.h"

class Sqlite_C : public engine::Component {
  ENGINE_COMPONENT(Sqlite_C)
 public:
  static constexpr const char* kDataBase = "DataBase";
  static inline Sqlite_C* Single = nullptr;

  Sqlite_C() = default;
  // Holds open connections: a copy would close them twice.
  Sqlite_C(const Sqlite_C&) = delete;
  Sqlite_C& operator=(const Sqlite_C&) = delete;

  // Opens `path` + "/" + `name` + ".db" and registers it under `name` (once per name).
  void ConnectSqlite(const std::string& path, const std::string& name);
  // The connection string of the application's database "DataBase" in the persistent data folder,
  // for a further connection to it.
  static std::string DataBaseConnectionString();
  // The registered database; a std::out_of_range naming it when there is none.
  SqliteHelper& Helper(const std::string& sqlname) const;

  template <SqliteTable T>
  void CreateTable(const std::string& sqlname) {
    sqliteLogic.CreateTable<T>(Helper(sqlname), std::string(T::kTableName));
  }
  template <SqliteTable T>
  int GetCount(const std::string& sqlname) {
    return Helper(sqlname).GetCount(std::string(T::kTableName));
  }
  template <SqliteTable T>
  SqliteHelper::Cursor InsertValues(const std::string& sqlname, const std::vector<std::string>& strs) {
    return sqliteLogic.InsertValues(Helper(sqlname), std::string(T::kTableName), strs);
  }
  template <SqliteTable T>
  SqliteHelper::Cursor UpdateData(const std::string& sqlname, const std::vector<std::string>& colNames,
                                  const std::vector<std::string>& colValues, const std::string& key,
                                  const std::string& operation, const std::string& value) {
    return Helper(sqlname).UpdateValues(std::string(T::kTableName), colNames, colValues, key, operation, value);
  }
  template <SqliteTable T>
  std::vector<std::string> TabToList(const std::string& sqlname, const std::string& value) {
    return sqliteLogic.TabToList<T>(Helper(sqlname), std::string(T::kTableName), value);
  }
  template <SqliteTable T>
  SqlRowMap TabToDicAll(const std::string& sqlname) {
    return sqliteLogic.TabToDicAll<T>(Helper(sqlname), std::string(T::kTableName));
  }
  template <SqliteTable T>
  SqlRowMap ConditionQuery(const std::string& sqlname, const std::vector<std::string>& colNames,
                           const std::vector<std::string>& operations, const std::vector<std::string>& colValues) {
    return sqliteLogic.ConditionQuery<T>(Helper(sqlname), std::string(T::kTableName), colNames, operations, colValues);
  }

  // Closes one database and forgets it.
  void CloseSqlite(const std::string& sqlname);
  // Closes every database; they stay registered, closed.
  void CloseAllSqlite();

  void CreateTable(const std::string& sqlname, const std::string& tablename, const std::vector<std::string>& Fields,
                   const std::vector<std::string>& FieldType);
  SqliteHelper::Cursor ReadTheFullTable(const std::string& sqlname, const std::string& tablename);
  SqlRowMap TabToDicAll(const std::string& sqlname, const TableMould& tableMould);
  // Runs one statement that the calling code supplies (never text from outside).
  SqliteHelper::Cursor ExecuteQueryS(const std::string& sqlname, const std::string& queryString);

  template <SqliteTable T>
  SqliteHelper::Cursor ReadTable(const std::string& sqlname, const std::vector<std::string>& items,
                                 const std::vector<std::string>& colNames, const std::vector<std::string>& operations,
                                 const std::vector<std::string>& colValues) {
    return Helper(sqlname).ReadTable(std::string(T::kTableName), items, colNames, operations, colValues);
  }
  template <SqliteTable T>
  SqliteHelper::Cursor ReadTable(const std::string& sqlname, const std::vector<std::string>& items,
                                 const std::string& colNames, const std::string& colValues) {
    return Helper(sqlname).ReadTable(std::string(T::kTableName), items, colNames, colValues);
  }
  template <SqliteTable T>
  SqliteHelper::Cursor DelData(const std::string& sqlname, const std::string& colNames, const std::string& operations,
                               const std::string& colValues) {
    return Helper(sqlname).DeleteValues(std::string(T::kTableName), colNames, operations, colValues);
  }
  template <SqliteTable T>
  SqliteHelper::Cursor DelDataAND(const std::string& sqlname, const std::vector<std::string>& colNames,
                                  const std::vector<std::string>& operations, const std::vector<std::string>& colValues) {
    return Helper(sqlname).DeleteValuesAND(std::string(T::kTableName), colNames, operations, colValues);
  }
  template <SqliteTable T>
  SqliteHelper::Cursor DelDataOR(const std::string& sqlname, const std::vector<std::string>& colNames,
                                 const std::vector<std::string>& operations, const std::vector<std::string>& colValues) {
    return Helper(sqlname).DeleteValuesOR(std::string(T::kTableName), colNames, operations, colValues);
  }
  template <SqliteTable T>
  SqliteHelper::Cursor DelTable(const std::string& sqlname) {
    return Helper(sqlname).DelTable(std::string(T::kTableName));
  }
  template <SqliteTable T>
  SqliteHelper::Cursor SortTable(const std::string& sqlname, const std::string& keyName, bool isAscending) {
    return Helper(sqlname).SortTable(std::string(T::kTableName), keyName, isAscending);
  }
  template <SqliteTable T>
  SqlRow TabToDic(const std::string& sqlname, const std::string& value) {
    return sqliteLogic.TabToDic<T>(Helper(sqlname), std::string(T::kTableName), value);
  }
  template <SqliteTable T>
  void OverlayCreateTable(const std::string& sqlname) {
    sqliteLogic.OverlayCreateTable<T>(Helper(sqlname), std::string(T::kTableName));
  }

  // The schema of `path` + "/" + `name` + ".db", read through a connection of its own that is
  // closed again before this returns.
  InsertionOrderedMap<std::string, TableMould> GetAllQuery(const std::string& path, const std::string& name);

  static std::string ConnectionString(const std::string& path, const std::string& name);

  std::map<std::string, std::shared_ptr<SqliteHelper>, std::less<>> sql_dic;
  SqliteLogic sqliteLogic;

 protected:
  void onCreated() override;
  void onDestroyed() override;
  void onQuit() override;
};
