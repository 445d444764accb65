#pragma once
// Names that go into a statement's text. Values are always bound; table and column names,
// comparison operators and aggregate names cannot be, so they are checked here and anything that
// is not one of them is refused with a SqliteException before a statement is built.
#include <string>
#include <string_view>

class SqlNames {
 public:
  // A plain identifier: ASCII letters, digits and underscores, not starting with a digit.
  static bool isIdentifier(std::string_view name);
  static const std::string& identifier(const std::string& name);

  // A column type declaration such as "TEXT" or "TEXT PRIMARY KEY": plain words separated by
  // single blanks.
  static const std::string& typeDeclaration(const std::string& declaration);

  // One of SQLite's comparison operators (=, ==, !=, <>, <, <=, >, >=, IS, IS NOT, LIKE, NOT LIKE,
  // GLOB, NOT GLOB; words in any case). Returns the operator as it goes into the statement.
  static std::string comparison(const std::string& op);

  // One of SQLite's aggregate functions (avg, count, group_concat, max, min, sum, total; any case).
  static std::string aggregate(const std::string& name);
};
