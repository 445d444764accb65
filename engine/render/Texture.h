#pragma once
// A texture's size as the scene knows it (pixels are not simulated); a render texture is the
// target a camera draws into.
#include <string>

namespace engine {

struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
};

}  // namespace engine
