#include "storage/Sqlite_C.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/Paths.h"
#include "storage/Table_Config.h"
#include "storage/Table_RecordData.h"
#include "storage/Table_UDPConfig.h"

namespace {

// The persistent data folder followed by "/", as the database is registered.
std::string DataBasePath() { return engine::Paths::dataFolder().string() + "/"; }

}  // namespace

void Sqlite_C::onCreated() {
  Single = this;
  // On the headset the data folder always exists; here it is a setting that may point nowhere yet.
  std::error_code ignored;
  std::filesystem::create_directories(engine::Paths::dataFolder(), ignored);
  ConnectSqlite(DataBasePath(), kDataBase);
  // One transaction for the three: a fresh database goes to disk once instead of three times. A
  // failing creation keeps the tables made before it and stops the start-up there.
  SqliteHelper& database = Helper(kDataBase);
  database.ExecuteQueryS_Logic("SAVEPOINT create_tables");
  try {
    CreateTable<Table_Config>(kDataBase);
    CreateTable<Table_RecordData>(kDataBase);
    CreateTable<Table_UDPConfig>(kDataBase);
  } catch (...) {
    try {
      database.ExecuteQueryS_Logic("RELEASE create_tables");
    } catch (const std::exception&) {
      // Logged by the executor; the creation's failure is the one to pass on.
    }
    throw;
  }
  database.ExecuteQueryS_Logic("RELEASE create_tables");
}

void Sqlite_C::onDestroyed() {
  CloseAllSqlite();
  if (Single == this) Single = nullptr;
}

void Sqlite_C::onQuit() { CloseAllSqlite(); }

std::string Sqlite_C::ConnectionString(const std::string& path, const std::string& name) {
  const std::string file = path + "/" + name + ".db";
#ifdef __ANDROID__
  return "URI=file:" + file;
#else
  return "Data Source = " + file;
#endif
}

std::string Sqlite_C::DataBaseConnectionString() { return ConnectionString(DataBasePath(), kDataBase); }

void Sqlite_C::ConnectSqlite(const std::string& path, const std::string& name) {
  if (sql_dic.contains(name)) return;
  sql_dic.emplace(name, sqliteLogic.Init(ConnectionString(path, name)));
}

SqliteHelper& Sqlite_C::Helper(const std::string& sqlname) const {
  const auto it = sql_dic.find(sqlname);
  if (it == sql_dic.end()) throw std::out_of_range("no database is registered under the name \"" + sqlname + "\"");
  return *it->second;
}

void Sqlite_C::CloseSqlite(const std::string& sqlname) {
  Helper(sqlname).CloseConnection();
  sql_dic.erase(sqlname);
}

void Sqlite_C::CloseAllSqlite() {
  for (auto& [name, helper] : sql_dic) helper->CloseConnection();
}

void Sqlite_C::CreateTable(const std::string& sqlname, const std::string& tablename,
                           const std::vector<std::string>& Fields, const std::vector<std::string>& FieldType) {
  sqliteLogic.CreateTable(Helper(sqlname), tablename, Fields, FieldType);
}

SqliteHelper::Cursor Sqlite_C::ReadTheFullTable(const std::string& sqlname, const std::string& tablename) {
  return Helper(sqlname).ReadTheFullTable(tablename);
}

SqlRowMap Sqlite_C::TabToDicAll(const std::string& sqlname, const TableMould& tableMould) {
  return sqliteLogic.TabToDicAll(Helper(sqlname), tableMould);
}

SqliteHelper::Cursor Sqlite_C::ExecuteQueryS(const std::string& sqlname, const std::string& queryString) {
  return Helper(sqlname).ExecuteQueryS_Logic(queryString);
}

InsertionOrderedMap<std::string, TableMould> Sqlite_C::GetAllQuery(const std::string& path, const std::string& name) {
  const auto helper = sqliteLogic.Init(ConnectionString(path, name));
  return sqliteLogic.GetAllQuery(*helper);
}
