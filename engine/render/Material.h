#pragma once
// A material: named shader properties, of which the main texture is the one the scene reads.
#include <map>
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Material {
  std::string name;
  std::shared_ptr<Texture> mainTexture;
  Color color{1, 1, 1, 1};
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, Color, std::less<>> colors;
};

}  // namespace engine
