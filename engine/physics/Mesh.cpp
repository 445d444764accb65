/*
 * Stores an indexed triangle mesh and answers ray queries through a tree of bounding boxes. The
 * constructor checks the indices and then builds the tree, so the queries can index the arrays
 * without checking again. Tree nodes lie in one array with the left child right after its parent,
 * and leaves refer to ranges of order_, a permutation of triangle numbers. Texture lookups the
 * other way, from uv to point, scan the triangles instead of using the tree.
 */
#include "engine/physics/Mesh.h"

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {

constexpr std::uint32_t kLeafSize = 4;
constexpr int kMaxDepth = 64;

// Slab test of a ray against a box; the entry parameter in tEnter.
bool hitsBox(const Vector3& origin, const Vector3& inv, const Vector3& lo, const Vector3& hi, float maxT,
             float& tEnter) {
  // Starting at 0 makes a box that contains the origin count as hit, and maxT lets the caller
  // discard boxes beyond its best hit.
  float t0 = 0, t1 = maxT;
  const float o[3] = {origin.x, origin.y, origin.z};
  const float id[3] = {inv.x, inv.y, inv.z};
  const float l[3] = {lo.x, lo.y, lo.z};
  const float h[3] = {hi.x, hi.y, hi.z};
  for (int a = 0; a < 3; ++a) {
    float ta = (l[a] - o[a]) * id[a];
    float tb = (h[a] - o[a]) * id[a];
    // A zero direction component has an infinite inverse, and an origin exactly on a face then
    // gives 0 times infinity. Comparisons with NaN are false, so this axis needs its own test.
    if (std::isnan(ta) || std::isnan(tb)) {  // a ray in the slab's plane with 0 x inf
      if (o[a] < l[a] || o[a] > h[a]) return false;
      continue;
    }
    if (ta > tb) std::swap(ta, tb);
    t0 = ta > t0 ? ta : t0;
    t1 = tb < t1 ? tb : t1;
    if (t0 > t1) return false;
  }
  tEnter = t0;
  return true;
}

}  // namespace

Mesh::Mesh(std::vector<Vector3> vertices, std::vector<Vector2> uv, std::vector<std::uint32_t> triangles)
    : vertices_(std::move(vertices)), uv_(std::move(uv)), triangles_(std::move(triangles)) {
  // These checks come before build, which reads vertices through the indices. An empty uv list is
  // allowed.
  if (triangles_.size() % 3 != 0) throw std::invalid_argument("mesh: triangle list is not a multiple of 3");
  for (std::uint32_t i : triangles_)
    if (i >= vertices_.size()) throw std::invalid_argument("mesh: triangle corner out of range");
  if (!uv_.empty() && uv_.size() != vertices_.size()) throw std::invalid_argument("mesh: one uv per vertex");
  build();
}

// Builds a flat sheet centred on the origin in the XY plane, with uv from (0, 0) at the low corner
// to (1, 1) at the high one. Cells share corners, so there are (columns + 1) * (rows + 1)
// vertices.
std::shared_ptr<Mesh> Mesh::grid(float width, float height, int columns, int rows) {
  if (columns < 1 || rows < 1) throw std::invalid_argument("mesh grid: at least one cell");
  std::vector<Vector3> v;
  std::vector<Vector2> uv;
  std::vector<std::uint32_t> tri;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      const float u = static_cast<float>(c) / static_cast<float>(columns);
      const float w = static_cast<float>(r) / static_cast<float>(rows);
      v.push_back({(u - 0.5f) * width, (w - 0.5f) * height, 0});
      uv.push_back({u, w});
    }
  // Vertices lie row by row: with 2 columns, at(1, 0) is 3, and the first cell's triangles are 0,
  // 3, 4 and 0, 4, 1.
  const auto at = [columns](int r, int c) { return static_cast<std::uint32_t>(r * (columns + 1) + c); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // Clockwise as seen from -Z: the front faces the viewer.
      tri.insert(tri.end(), {at(r, c), at(r + 1, c), at(r + 1, c + 1)});
      tri.insert(tri.end(), {at(r, c), at(r + 1, c + 1), at(r, c + 1)});
    }
  return std::make_shared<Mesh>(std::move(v), std::move(uv), std::move(tri));
}

// Only order_ is rearranged while building; triangles_ keeps its order, so the triangle numbers
// reported by hits match the list given to the constructor.
void Mesh::build() {
  const std::uint32_t n = static_cast<std::uint32_t>(triangleCount());
  order_.resize(n);
  std::vector<Vector3> centroids(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    order_[i] = i;
    centroids[i] = (vertices_[triangles_[3 * i]] + vertices_[triangles_[3 * i + 1]] + vertices_[triangles_[3 * i + 2]]) / 3.0f;
  }
  nodes_.clear();
  if (n > 0) buildNode(0, n, centroids);
}

// Builds the subtree for order_[first, first + count) and returns its node index. With 10
// triangles the root splits 5 and 5, each half splits 2 and 3, and the root's right child is node
// 4 of 7.
std::uint32_t Mesh::buildNode(std::uint32_t first, std::uint32_t count, std::vector<Vector3>& centroids) {
  // An index is kept, not a reference, because the recursive calls grow nodes_ and may move its
  // elements.
  const std::uint32_t index = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back({});
  Vector3 lo{MathUtil::kInfinity, MathUtil::kInfinity, MathUtil::kInfinity};
  // The box starts inside out, so the first vertex sets both bounds.
  Vector3 hi = -lo;
  Vector3 clo = lo, chi = hi;
  for (std::uint32_t i = first; i < first + count; ++i) {
    const std::uint32_t t = order_[i];
    for (int k = 0; k < 3; ++k) {
      lo = Vector3::min(lo, vertices_[triangles_[3 * t + k]]);
      hi = Vector3::max(hi, vertices_[triangles_[3 * t + k]]);
    }
    clo = Vector3::min(clo, centroids[t]);
    chi = Vector3::max(chi, centroids[t]);
  }
  nodes_[index].min = lo;
  nodes_[index].max = hi;
  if (count <= kLeafSize) {
    nodes_[index].first = first;
    nodes_[index].count = count;
    return index;
  }
  // Split at the median along the widest spread of the centroids.
  const Vector3 spread = chi - clo;
  const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
  const auto key = [&](std::uint32_t t) {
    const Vector3& c = centroids[t];
    return axis == 0 ? c.x : (axis == 1 ? c.y : c.z);
  };
  const std::uint32_t half = count / 2;
  // Partitioning is enough here; a full sort is not needed. The split goes by position, so
  // triangles with equal centroids are still halved and the recursion ends.
  std::nth_element(order_.begin() + first, order_.begin() + first + half, order_.begin() + first + count,
                   [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  // Must be built first: raycast finds the left child at the parent's index + 1, and only the
  // right child's index is stored.
  buildNode(first, half, centroids);
  const std::uint32_t right = buildNode(first + half, count - half, centroids);
  nodes_[index].first = right;
  // A count of 0 marks an inner node; leaves hold at least one triangle.
  nodes_[index].count = 0;
  return index;
}

// Finds the nearest triangle hit with 0 <= t <= maxT. The direction need not have unit length, as
// t is measured in multiples of it. On a miss, tOut and hit are left untouched.
bool Mesh::raycast(const Vector3& origin, const Vector3& direction, float maxT, float& tOut, RaycastHit& hit) const {
  if (nodes_.empty()) return false;
  const Vector3 inv{1.0f / direction.x, 1.0f / direction.y, 1.0f / direction.z};
  std::uint32_t stack[kMaxDepth];
  int top = 0;
  stack[top++] = 0;
  float best = maxT;
  int bestTri = -1;
  float bestU = 0, bestV = 0;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    float enter;
    // Passing best instead of maxT skips subtrees that lie beyond the nearest hit so far.
    if (!hitsBox(origin, inv, node.min, node.max, best, enter)) continue;
    if (node.count == 0) {
      const std::uint32_t self = static_cast<std::uint32_t>(&node - nodes_.data());
      if (top + 2 > kMaxDepth) continue;  // deeper than any tree built from a float mesh
      stack[top++] = node.first;
      // Each inner node replaces itself with two entries, so the stack grows by at most one per
      // level, and the halved counts keep the tree shallow.
      stack[top++] = self + 1;
      continue;
    }
    for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
      // Moeller-Trumbore, both faces.
      const std::uint32_t t = order_[i];
      const Vector3& a = vertices_[triangles_[3 * t]];
      const Vector3 e1 = vertices_[triangles_[3 * t + 1]] - a;
      const Vector3 e2 = vertices_[triangles_[3 * t + 2]] - a;
      const Vector3 p = Vector3::cross(direction, e2);
      const float det = Vector3::dot(e1, p);
      // Near zero when the ray runs parallel to the triangle or the triangle has almost no area;
      // dividing by it would give useless values.
      if (std::fabs(det) < 1e-12f) continue;
      const float invDet = 1.0f / det;
      const Vector3 s = origin - a;
      const float u = Vector3::dot(s, p) * invDet;
      if (u < 0.0f || u > 1.0f) continue;
      const Vector3 q = Vector3::cross(s, e1);
      const float v = Vector3::dot(direction, q) * invDet;
      if (v < 0.0f || u + v > 1.0f) continue;
      const float tt = Vector3::dot(e2, q) * invDet;
      // A hit exactly at maxT counts, and of two hits at equal distance the one tested later wins.
      if (tt < 0.0f || tt > best) continue;
      best = tt;
      bestTri = static_cast<int>(t);
      bestU = u;
      bestV = v;
    }
  }
  if (bestTri < 0) return false;
  tOut = best;
  hit.triangleIndex = bestTri;
  // Weights follow the triangle's corner order and sum to 1: u = v = 0.25 gives (0.5, 0.25, 0.25).
  hit.barycentricCoordinate = {1.0f - bestU - bestV, bestU, bestV};
  if (!uv_.empty()) {
    const auto i0 = triangles_[3 * bestTri], i1 = triangles_[3 * bestTri + 1], i2 = triangles_[3 * bestTri + 2];
    hit.textureCoord = uv_[i0] * hit.barycentricCoordinate.x + uv_[i1] * hit.barycentricCoordinate.y +
                       uv_[i2] * hit.barycentricCoordinate.z;
  } else {
    hit.textureCoord = {0, 0};
  }
  return true;
}

// The index is not checked, so it must lie in the range of triangles. Corners (0, 0, 0), (0, 1,
// 0), (1, 1, 0) give (0, 0, -1).
Vector3 Mesh::triangleNormal(int triangle) const {
  const Vector3& a = vertices_[triangles_[3 * triangle]];
  const Vector3& b = vertices_[triangles_[3 * triangle + 1]];
  const Vector3& c = vertices_[triangles_[3 * triangle + 2]];
  // Clockwise corners seen from the front give a normal towards the viewer in this left-handed space.
  return Vector3::cross(b - a, c - a).normalized();
}

// Returns the mesh-space point of the first triangle whose uv area contains the coordinate, so the
// lowest triangle number wins where uv areas overlap. The cost grows with the number of triangles.
bool Mesh::pointAtTextureCoord(const Vector2& uv, Vector3& point) const {
  if (uv_.empty()) return false;
  for (int t = 0; t < triangleCount(); ++t) {
    const Vector2 a = uv_[triangles_[3 * t]], b = uv_[triangles_[3 * t + 1]], c = uv_[triangles_[3 * t + 2]];
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(det) < 1e-12f) continue;
    // Solves for the corner weights: with uvs (0, 0), (0, 1), (1, 1) and the coordinate (0.25,
    // 0.75), det is -1, wb is 0.5, and wc and wa are 0.25.
    const float wb = ((uv.x - a.x) * (c.y - a.y) - (c.x - a.x) * (uv.y - a.y)) / det;
    const float wc = ((b.x - a.x) * (uv.y - a.y) - (uv.x - a.x) * (b.y - a.y)) / det;
    const float wa = 1.0f - wb - wc;
    // The small tolerance keeps rounding from dropping a coordinate on an edge shared by two
    // triangles.
    constexpr float eps = -1e-5f;
    if (wa < eps || wb < eps || wc < eps) continue;
    point = vertices_[triangles_[3 * t]] * wa + vertices_[triangles_[3 * t + 1]] * wb + vertices_[triangles_[3 * t + 2]] * wc;
    return true;
  }
  return false;
}

}  // namespace engine
