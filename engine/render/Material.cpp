/*
 * Writes floats, colours, vectors and textures in that order, one map after another; the
 * material's name, `mainTexture` and `color` are left out.
 */
#include "engine/render/Material.h"

#include <fmt/format.h>

namespace engine {

std::string Material::describe() const {
  std::string out;
  for (const auto& [key, v] : floats) out += fmt::format("{} = {}\n", key, v);
  for (const auto& [key, c] : colors) out += fmt::format("{} = ({}, {}, {}, {})\n", key, c.r, c.g, c.b, c.a);
  for (const auto& [key, v] : vectors) out += fmt::format("{} = ({}, {}, {}, {})\n", key, v.x, v.y, v.z, v.w);
  for (const auto& [key, t] : textures) out += fmt::format("{} = texture \"{}\"\n", key, t);
  return out;
}

}  // namespace engine
