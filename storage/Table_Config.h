#pragma once
// The collection server's address: one row, id "0", with the address as the user typed it (FTP) and
// Other ("0" when the row is made, never read).
#include <string>
#include <string_view>

#include "storage/ISqliteBase.h"

class Table_Config : public ISqliteBase {
 public:
  static constexpr std::string_view kTableName = "Table_Config";

  void Init(const std::string& name) override {
    Name = name;
    Key = "ID";
    Fields = {"ID", "FTP", "Other"};
    FieldType = {"TEXT PRIMARY KEY", "TEXT", "TEXT"};
  }
};
