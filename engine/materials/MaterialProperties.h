#pragma once
// The named shader properties of a material: colours, floats, vectors and textures, each looked up
// by the name the shader gives it ("_ClickStrength", "_OutColor"). Nothing is drawn on this
// machine; the values are kept so that tests and the console can read what a shader would get.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace engine {

class MaterialProperties {
 public:
  MaterialProperties() = default;
  explicit MaterialProperties(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  void setFloat(std::string_view property, float value) { floats_[std::string(property)] = value; }
  void setColor(std::string_view property, const Color& value) { colors_[std::string(property)] = value; }
  void setVector(std::string_view property, const Vector4& value) { vectors_[std::string(property)] = value; }
  // A texture is named, not held: the picture itself is the application's asset.
  void setTexture(std::string_view property, std::string textureName) {
    textures_[std::string(property)] = std::move(textureName);
  }

  // A property never set reads as empty; the shader's own default is not known here.
  std::optional<float> getFloat(std::string_view property) const { return find(floats_, property); }
  std::optional<Color> getColor(std::string_view property) const { return find(colors_, property); }
  std::optional<Vector4> getVector(std::string_view property) const { return find(vectors_, property); }
  std::optional<std::string> getTexture(std::string_view property) const { return find(textures_, property); }
  bool hasProperty(std::string_view property) const;

  // One line per property, sorted by name within each kind: "_OutColor = (0, 0, 0, 1)".
  std::string describe() const;

 private:
  template <class M>
  static std::optional<typename M::mapped_type> find(const M& map, std::string_view key) {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }

  std::string name_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, std::string, std::less<>> textures_;
};

}  // namespace engine
