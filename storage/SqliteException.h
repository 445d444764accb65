#pragma once
// A failure of the database layer: a statement SQLite refused, a check of the layer itself (wrong
// number of values, a name that is not a plain identifier) or a result that lacks a column.
// what() is the bare message, so callers and tests can compare it exactly; the statement text,
// which never holds a value (values are bound), tells where it happened.
#include <stdexcept>
#include <string>

class SqliteException : public std::runtime_error {
 public:
  // `code` is SQLite's extended result code, or 0 when the layer itself refused.
  explicit SqliteException(const std::string& message, int code = 0, std::string statement = {})
      : std::runtime_error(message), code_(code), statement_(std::move(statement)) {}

  int code() const { return code_; }
  const std::string& statement() const { return statement_; }

 private:
  int code_;
  std::string statement_;
};
