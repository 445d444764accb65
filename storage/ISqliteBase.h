#pragma once
// A table class: names a table and carries its fixed schema. The generic operations of the
// database layer are templates over such a class (SqliteTable below): the class supplies the
// table's name and columns, the caller the database and the values.
#include <concepts>
#include <string>
#include <string_view>
#include <vector>

class ISqliteBase {
 public:
  virtual ~ISqliteBase() = default;

  // Sets Name to `name` and fills Key, Fields and FieldType with the class's schema.
  virtual void Init(const std::string& name) = 0;

  std::string Name;                    // the table's name
  std::string Key;                     // the key column
  std::vector<std::string> Fields;     // column names in table order
  std::vector<std::string> FieldType;  // each column's type declaration, same order

 protected:
  ISqliteBase() = default;
  ISqliteBase(const ISqliteBase&) = default;
  ISqliteBase& operator=(const ISqliteBase&) = default;
};

// The table's name is the class's name, stated once as kTableName.
template <class T>
concept SqliteTable = std::derived_from<T, ISqliteBase> && std::default_initializable<T> && requires {
  { T::kTableName } -> std::convertible_to<std::string_view>;
};
