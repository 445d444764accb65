#pragma once
// Views packaged with the application, loaded by resource path ("UI/TextTip/TextTip"). A view is
// registered once as a builder that makes its objects under a parent; loading a path builds a new
// copy each time, as instantiating a packaged prefab does. Paths that were never registered load
// nothing.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class SceneObject;

class TemplateRegistry {
 public:
  // Builds the view's root object (and its children) in `scene`, under `parent` (null: a root).
  using Builder = std::function<SceneObject&(Scene& scene, SceneObject* parent)>;

  static void add(std::string path, Builder builder);
  static bool contains(std::string_view path);
  // A new copy of the view, or null for an unknown path.
  static SceneObject* load(std::string_view path, SceneObject* parent = nullptr);
  static std::vector<std::string> paths();
  // Forgets every view (tests).
  static void clear();
};

}  // namespace engine
