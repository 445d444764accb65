#pragma once
// One table's schema and content held together.
#include <string>

#include "engine/InsertionOrderedMap.h"
#include "storage/TableMould.h"

struct Sql_TableField {
  std::string TableName;
  std::string isConfig = "0";
  TableMould tableMould;
  SqlRowMap Sql_TableValue;
};
