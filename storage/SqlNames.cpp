#include "storage/SqlNames.h"
#include "engine/PrintableText.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "storage/SqliteException.h"

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool SqlNames::isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || digit(c); });
}

const std::string& SqlNames::identifier(const std::string& name) {
  if (!isIdentifier(name))
    throw SqliteException(fmt::format("not a plain SQL identifier: \"{}\"", engine::printable(name)));
  return name;
}

const std::string& SqlNames::typeDeclaration(const std::string& declaration) {
  bool ok = !declaration.empty();
  std::size_t start = 0;
  while (ok && start <= declaration.size()) {
    const std::size_t end = std::min(declaration.find(' ', start), declaration.size());
    ok = isIdentifier(std::string_view(declaration).substr(start, end - start));
    start = end + 1;
  }
  if (!ok) throw SqliteException(fmt::format("not a plain column type declaration: \"{}\"", engine::printable(declaration)));
  return declaration;
}

std::string SqlNames::comparison(const std::string& op) {
  static constexpr std::array<std::string_view, 14> known = {
      "=", "==", "!=", "<>", "<", "<=", ">", ">=", "IS", "IS NOT", "LIKE", "NOT LIKE", "GLOB", "NOT GLOB"};
  const std::string normal = upper(op);
  for (std::string_view k : known)
    if (normal == k) return normal;
  throw SqliteException(fmt::format("not an SQL comparison operator: \"{}\"", engine::printable(op)));
}

std::string SqlNames::aggregate(const std::string& name) {
  static constexpr std::array<std::string_view, 7> known = {"avg", "count", "group_concat", "max",
                                                            "min", "sum",   "total"};
  const std::string normal = lower(name);
  for (std::string_view k : known)
    if (normal == k) return normal;
  throw SqliteException(fmt::format("not an SQL aggregate function: \"{}\"", engine::printable(name)));
}

