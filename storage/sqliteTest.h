#pragma once
// A self-test of the statement operations of SqliteHelper on a sample table "table1" (columns id,
// name, age, email), which it does not create. Its steps are offered to panel controls and do
// nothing until `sql` is given a database; nothing in the system gives it one.
#include <memory>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "storage/SqliteHelper.h"

class sqliteTest : public engine::Component {
  ENGINE_COMPONENT(sqliteTest)
 public:
  static constexpr const char* kTable = "table1";

  std::shared_ptr<SqliteHelper> sql;
  // The last map read by mm(): id to the row's texts.
  SqliteHelper::KeyToList dic;

  // Inserts sample rows, renames one person, adds three rows and deletes one of them.
  void Method();
  // Reads the table three ways and logs what it finds.
  void mm();
  // Empties the table and inserts what mm() read.
  void InsertT();

  static void describe(engine::OperationTable<sqliteTest>& ops);

 protected:
  void onDisabled() override;
};
