#pragma once
// A material: named shader properties (colours, floats, vectors and textures, each looked up by the
// name the shader gives it, "_ClickStrength", "_OutColor"), of which the main texture is the one
// the scene reads. Nothing is drawn on this machine; the values are kept so that tests and the
// console can read what a shader would get.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Material {
  std::string name;
  std::shared_ptr<Texture> mainTexture;
  Color color{1, 1, 1, 1};
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, Vector4, std::less<>> vectors{};
  // Other textures by property, by name: the pictures themselves are the application's assets.
  std::map<std::string, std::string, std::less<>> textures{};

  void setFloat(std::string_view property, float value) { floats[std::string(property)] = value; }
  void setColor(std::string_view property, const Color& value) { colors[std::string(property)] = value; }
  void setVector(std::string_view property, const Vector4& value) { vectors[std::string(property)] = value; }
  void setTexture(std::string_view property, std::string textureName) {
    textures[std::string(property)] = std::move(textureName);
  }
  // A property never set reads as empty; the shader's own default is not known here.
  std::optional<float> getFloat(std::string_view property) const { return find(floats, property); }
  std::optional<Color> getColor(std::string_view property) const { return find(colors, property); }
  std::optional<Vector4> getVector(std::string_view property) const { return find(vectors, property); }
  std::optional<std::string> getTexture(std::string_view property) const { return find(textures, property); }
  bool hasProperty(std::string_view property) const {
    return floats.contains(property) || colors.contains(property) || vectors.contains(property) ||
           textures.contains(property);
  }
  // One line per named property, sorted by name within each kind: "_OutColor = (0, 0, 0, 1)".
  std::string describe() const;

 private:
  template <class M>
  static std::optional<typename M::mapped_type> find(const M& map, std::string_view key) {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace engine
