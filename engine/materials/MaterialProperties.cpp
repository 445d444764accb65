/*
 * Searches and prints the four property maps, which are independent: a name set as both a float
 * and a colour is held twice and gets two lines in describe.
 */
#include "engine/materials/MaterialProperties.h"

#include <fmt/format.h>

namespace engine {

bool MaterialProperties::hasProperty(std::string_view property) const {
  // The maps compare with std::less<>, so a string_view is looked up without building a string.
  return floats_.contains(property) || colors_.contains(property) || vectors_.contains(property) ||
         textures_.contains(property);
}

std::string MaterialProperties::describe() const {
  std::string out;
  for (const auto& [key, v] : floats_) out += fmt::format("{} = {}\n", key, v);
  for (const auto& [key, c] : colors_) out += fmt::format("{} = ({}, {}, {}, {})\n", key, c.r, c.g, c.b, c.a);
  for (const auto& [key, v] : vectors_) out += fmt::format("{} = ({}, {}, {}, {})\n", key, v.x, v.y, v.z, v.w);
  for (const auto& [key, t] : textures_) out += fmt::format("{} = texture \"{}\"\n", key, t);
  return out;
}

}  // namespace engine
