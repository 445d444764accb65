#pragma once
// Triangle geometry with texture coordinates, as shown by a renderer and hit by a mesh collider.
// Setting the geometry builds a bounding-volume tree once, so that a raycast visits only the
// triangles near the ray and allocates nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/physics/Ray.h"

namespace engine {

class Mesh {
 public:
  Mesh() = default;
  Mesh(std::vector<Vector3> vertices, std::vector<Vector2> uv, std::vector<std::uint32_t> triangles);

  // A flat grid in the local XY plane, centred on the origin, facing -Z (towards a viewer in front
  // of it): `columns` x `rows` cells of two triangles each; texture (0, 0) at the lower left and
  // (1, 1) at the upper right.
  static std::shared_ptr<Mesh> grid(float width, float height, int columns, int rows);
  static std::shared_ptr<Mesh> quad(float width, float height) { return grid(width, height, 1, 1); }

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<std::uint32_t>& triangles() const { return triangles_; }
  int triangleCount() const { return static_cast<int>(triangles_.size() / 3); }

  // The nearest triangle the ray (in the mesh's own space; any direction length) meets at a ray
  // parameter in [0, maxT], from either side. Fills the parameter, barycentric weights, triangle
  // and texture coordinate of `hit` (the point and normal stay for the caller to set).
  bool raycast(const Vector3& origin, const Vector3& direction, float maxT, float& t, RaycastHit& hit) const;
  // The triangle's normal in the mesh's space (from its winding, unit length).
  Vector3 triangleNormal(int triangle) const;
  // A point of the surface whose texture coordinate is `uv`; false when none has it.
  bool pointAtTextureCoord(const Vector2& uv, Vector3& point) const;

 private:
  struct Node {
    Vector3 min, max;
    std::uint32_t first;  // leaves: first entry in order_; inner nodes: index of the right child
    std::uint32_t count;  // leaves: triangles; inner nodes: 0
  };
  void build();
  std::uint32_t buildNode(std::uint32_t first, std::uint32_t count, std::vector<Vector3>& centroids);

  std::vector<Vector3> vertices_;
  std::vector<Vector2> uv_;
  std::vector<std::uint32_t> triangles_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> order_;  // triangle indices, grouped by leaf
};

}  // namespace engine
