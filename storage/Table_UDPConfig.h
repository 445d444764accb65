#pragma once
// The tracking stream's target: one row, id "0", with the address and port as entered on the robot
// console (Other stays empty).
#include <string>
#include <string_view>

#include "storage/ISqliteBase.h"

class Table_UDPConfig : public ISqliteBase {
 public:
  static constexpr std::string_view kTableName = "Table_UDPConfig";

  void Init(const std::string& name) override {
    Name = name;
    Key = "ID";
    Fields = {"ID", "IP", "Port", "Other"};
    FieldType = {"TEXT PRIMARY KEY", "TEXT", "TEXT", "TEXT"};
  }
};
