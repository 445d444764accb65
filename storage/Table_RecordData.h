#pragma once
// One row per finished recording: serial number + "-" + start time, the start day (yyyyMMdd) and
// the length in whole seconds.
#include <string>
#include <string_view>

#include "storage/ISqliteBase.h"

class Table_RecordData : public ISqliteBase {
 public:
  static constexpr std::string_view kTableName = "Table_RecordData";

  void Init(const std::string& name) override {
    Name = name;
    Key = "UniqueID";
    Fields = {"UniqueID", "DateTime", "DurationTime"};
    FieldType = {"TEXT PRIMARY KEY", "TEXT", "TEXT"};
  }
};
