#include "storage/sqliteTest.h"

#include "engine/Log.h"

namespace {

const std::string kFirstName = "张三";
const std::string kRenamed = "王五";
const std::string kThirdName = "赵六";

}  // namespace

void sqliteTest::describe(engine::OperationTable<sqliteTest>& ops) {
  ops.add("Method", &sqliteTest::Method);
  ops.add("mm", &sqliteTest::mm);
  ops.add("InsertT", &sqliteTest::InsertT);
}

void sqliteTest::onDisabled() { engine::Log::info("关闭数据库！"); }

void sqliteTest::Method() {
  if (!sql) return;
  engine::Log::info("插入前");
  sql->InsertValues(kTable, {"1", kFirstName, "22", "zhangsan@example.com"});
  sql->InsertValues(kTable, {"2", "李四", "24", "lisi@example.com"});
  engine::Log::info("插入后");
  sql->UpdateValues(kTable, {"name"}, {kRenamed}, "name", "=", kFirstName);
  sql->InsertValues(kTable, {"3", kThirdName, "25", "zhaoliu@example.com"});
  sql->InsertValues(kTable, {"4", kThirdName, "26", "zhaoliu@example.com"});
  sql->InsertValues(kTable, {"5", kThirdName, "27", "zhaoliu@example.com"});
  sql->DeleteValuesAND(kTable, {"name", "age"}, {"=", "="}, {kThirdName, "26"});
}

void sqliteTest::mm() {
  if (!sql) return;
  {
    SqliteHelper::Cursor cursor = sql->ReadTheFullTable(kTable);
    while (cursor->Read())
      for (const char* column : {"id", "name", "age", "email"}) engine::Log::info(cursor->GetString(column));
  }
  dic = SqliteHelper::TabToDic(*sql, kTable, "id", {"id", "name", "age", "email"});
  engine::Log::info(dic.at("1").at(0) + "*-*-*-*-*-*-*-*-*-*-*-");
  SqliteHelper::Cursor older = sql->ReadTable(kTable, {"id", "name"}, {"age"}, {">="}, {"25"});
  while (older->Read()) {
    engine::Log::info(older->GetString("id"));
    engine::Log::info(older->GetString("name"));
  }
}

void sqliteTest::InsertT() {
  if (!sql) return;
  sql->ClearTable(kTable);
  engine::Log::info("删除了");
  SqliteHelper::InsertDicValues(*sql, kTable, dic);
}
