/*
 * Keeps one map from path to builder that all methods share; `load` runs the builder it finds in
 * the current engine's scene.
 */
#include "engine/templates/TemplateRegistry.h"

#include "engine/Engine.h"

namespace engine {

namespace {
// Built on first use, so a registration during static initialization finds it ready.
std::map<std::string, TemplateRegistry::Builder, std::less<>>& views() {
  static std::map<std::string, TemplateRegistry::Builder, std::less<>> map;
  return map;
}
}  // namespace

// Registering a path again replaces its builder.
void TemplateRegistry::add(std::string path, Builder builder) { views()[std::move(path)] = std::move(builder); }

bool TemplateRegistry::contains(std::string_view path) { return views().contains(path); }

SceneObject* TemplateRegistry::load(std::string_view path, SceneObject* parent) {
  auto it = views().find(path);
  if (it == views().end()) return nullptr;
  const Builder builder = it->second;  // a builder may register other views
  return &builder(Engine::current().scene(), parent);
}

std::vector<std::string> TemplateRegistry::paths() {
  std::vector<std::string> out;
  for (const auto& [path, builder] : views()) out.push_back(path);
  return out;
}

void TemplateRegistry::clear() { views().clear(); }

}  // namespace engine
