#include "engine/Operations.h"

namespace engine {

Operations& Operations::instance() {
  static Operations registry;
  return registry;
}

const Operation* Operations::find(std::string_view typeName, std::string_view operation) const {
  auto type = types_.find(typeName);
  if (type == types_.end()) return nullptr;
  auto op = type->second.find(operation);
  return op == type->second.end() ? nullptr : &op->second;
}

std::vector<std::string> Operations::operationsOf(std::string_view typeName) const {
  std::vector<std::string> names;
  if (auto type = types_.find(typeName); type != types_.end())
    for (const auto& [name, op] : type->second) names.push_back(name);
  return names;
}

std::vector<std::string> Operations::typeNames() const {
  std::vector<std::string> names;
  for (const auto& [name, ops] : types_)
    if (!ops.empty()) names.push_back(name);
  return names;
}

std::string Operations::call(Component& component, std::string_view operation, std::span<const std::string> args) {
  const Operation* op = find(component.typeName(), operation);
  if (!op) throw ArgumentError(fmt::format("{} has no operation {}", component.typeName(), printable(operation)));
  return op->call(component, args);
}

}  // namespace engine
