#pragma once
// A table's schema as read back from a database.
#include <string>
#include <vector>

struct TableMould {
  std::string Name;
  std::string Key;  // the first column whose primary-key position is 1 ("" when there is none)
  std::vector<std::string> Fields;
  std::vector<std::string> FieldType;

  bool operator==(const TableMould&) const = default;
};
