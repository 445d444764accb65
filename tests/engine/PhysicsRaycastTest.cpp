// Physics raycasts against box, plane and mesh colliders (layers, masks, nearest hit, texture
// coordinates), the 2D raycast's fraction, and the camera's mapping between world and screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/PanelRect.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Mesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Gradient.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;

void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class PhysicsRaycastTest : public testing_support::EngineFixture {};

TEST_F(PhysicsRaycastTest, BoxesAreHitOnTheirNearFaceWithItsNormal) {
  SceneObject& o = scene().create("Box");
  o.transform().setPosition({0, 0, 5});
  o.transform().setRotation(Quaternion::fromEuler(0, 90, 0));  // turned: its local X faces the ray
  // Scale works on the box's own axes, so after the turn the doubled X lies along the world's Z
  // and the half depth is 1: 5 - 1 = 4. Without the turn the face would be at 4.5.
  o.transform().setLocalScale({2, 1, 1});
  auto& box = o.addComponent<BoxCollider>();
  box.size = {1, 1, 1};
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 2}, hit));  // any direction length
  EXPECT_EQ(hit.collider, &box);
  // The distance is in world units, not in multiples of the direction, whose length of 2 would
  // make it 2.
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4);  // 2 m deep along the ray: its face is at z = 4
  expectNear(hit.point, {0, 0, 4});
  expectNear(hit.normal, {0, 0, -1});
  EXPECT_EQ(hit.triangleIndex, -1);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 3.9f)) << "beyond the maximum distance";
  EXPECT_FALSE(Physics::raycast({0, 0, 5}, {0, 0, 1}, hit)) << "a ray that starts inside does not hit";
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, hit)) << "no direction, no hit";
  EXPECT_FALSE(Physics::raycast({0, 2, 0}, {0, 0, 1}, hit)) << "passes above";
}

TEST_F(PhysicsRaycastTest, LayersMasksAndActivityDecideWhatTakesPart) {
  SceneObject& nearObj = scene().create("Near");
  nearObj.transform().setPosition({0, 0, 2});
  nearObj.setLayer(8);
  nearObj.addComponent<BoxCollider>();
  SceneObject& farObj = scene().create("Far");
  farObj.transform().setPosition({0, 0, 6});
  farObj.addComponent<BoxCollider>();
  SceneObject& ignored = scene().create("Ignored");
  ignored.transform().setPosition({0, 0, 1});
  ignored.setLayer(LayerMask::kIgnoreRaycastLayer);
  // Its front face is at 1 - 0.25 = 0.75, which makes it the first box along the ray wherever the
  // mask lets it take part.
  ignored.addComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};

  struct Case {
    std::int32_t mask;
    const char* expected;
  };
  // The ray meets Ignored, Near and Far in that order, and the mask picks which of them count. The
  // default mask leaves out the ignore layer, so Near comes first; layer 0, where Far was left,
  // gives Far although it is behind the others; mask 0 gives nothing.
  const Case cases[] = {{LayerMask::kDefaultRaycastLayers, "Near"},
                        {LayerMask::kEverything, "Ignored"},
                        {LayerMask::of(8), "Near"},
                        {LayerMask::of(0), "Far"},
                        {0, nullptr}};
  for (const auto& c : cases) {
    RaycastHit hit;
    const bool found = Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kMaxDistance, c.mask);
    if (!c.expected) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found) << c.expected;
      EXPECT_EQ(hit.collider->object().name(), c.expected);
    }
  }
  nearObj.setActive(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->object().name(), "Far");
  // With Near inactive and this collider disabled, only Ignored is left on the ray, and the
  // default mask skips it. No frame runs in between: both switches count from the next raycast on.
  farObj.getComponent<BoxCollider>()->setEnabled(false);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST_F(PhysicsRaycastTest, PlanesAreHitFromBothSidesAndNeverAlongThem) {
  SceneObject& o = scene().create("Floor");
  o.addComponent<PlaneCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 2, 0}, {0, -1, 1}, hit));
  EXPECT_NEAR(hit.distance, 2 * std::sqrt(2.0f), 1e-4);
  expectNear(hit.normal, {0, 1, 0});
  ASSERT_TRUE(Physics::raycast({0, -2, 0}, {0, 1, 0}, hit));
  // The normal is turned to the side the ray comes from, so the same plane gives up from above and
  // down from below.
  expectNear(hit.normal, {0, -1, 0});
  EXPECT_FALSE(Physics::raycast({0, 1, 0}, {1, 0, 0}, hit));
  EXPECT_FALSE(Physics::raycast({0, 1, 0}, {0, 1, 0}, hit)) << "pointing away";
}

TEST_F(PhysicsRaycastTest, MeshHitsCarryTriangleBarycentricWeightsAndTextureCoordinate) {
  SceneObject& o = scene().create("Screen");
  o.transform().setPosition({1, 2, 3});
  o.transform().setRotation(Quaternion::fromEuler(0, 30, 0));
  o.transform().setLocalScale({2, 2, 2});
  // One cell makes two triangles that cover the whole screen, while 40 x 25 cells make 2000. Both
  // must give the same answers, so a hit cannot depend on how the surface is cut up.
  for (int cells : {1, 40}) {
    auto& c = o.addComponent<MeshCollider>();
    c.sharedMesh = Mesh::grid(1.6f, 0.9f, cells, cells == 1 ? 1 : 25);
    struct Case {
      float u, v;
    };
    for (const Case uv : {Case{0.5f, 0.5f}, Case{0.25f, 0.75f}, Case{0.9f, 0.1f}, Case{0.01f, 0.99f}}) {
      // The grid is centred on the object's origin, so u and v are shifted by a half before they
      // are scaled: {0.25, 0.75} becomes x = -0.25 * 1.6 = -0.4 and y = 0.25 * 0.9 = 0.225.
      const Vector3 local{(uv.u - 0.5f) * 1.6f, (uv.v - 0.5f) * 0.9f, 0};
      const Vector3 target = o.transform().transformPoint(local);
      const Vector3 from = target - o.transform().forward() * 3.0f;
      RaycastHit hit;
      ASSERT_TRUE(Physics::raycast(from, target - from, hit)) << cells;
      EXPECT_EQ(hit.collider, &c);
      EXPECT_NEAR(hit.textureCoord.x, uv.u, 1e-4) << cells;
      EXPECT_NEAR(hit.textureCoord.y, uv.v, 1e-4) << cells;
      EXPECT_NEAR(hit.distance, 3.0f, 1e-4);
      expectNear(hit.point, target);
      expectNear(hit.normal, -o.transform().forward());
      const Vector3& w = hit.barycentricCoordinate;
      EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-5);
      EXPECT_GE(hit.triangleIndex, 0);
      EXPECT_LT(hit.triangleIndex, c.sharedMesh->triangleCount());
      // From behind the same point, the same coordinate, the normal facing the ray.
      ASSERT_TRUE(Physics::raycast(target + o.transform().forward(), -o.transform().forward(), hit));
      EXPECT_NEAR(hit.textureCoord.x, uv.u, 1e-4);
      expectNear(hit.normal, o.transform().forward());
      Vector3 back;
      // The way back from a texture coordinate gives a point in the mesh's own space, before
      // position, rotation and scale, so it is compared with local and not with target.
      ASSERT_TRUE(c.sharedMesh->pointAtTextureCoord({uv.u, uv.v}, back));
      expectNear(back, local);
    }
    RaycastHit miss;
    // The screen reaches 0.45 * 2 = 0.9 above its centre, so a ray 5 higher and parallel to its
    // forward axis passes over it.
    EXPECT_FALSE(Physics::raycast(o.transform().position() + Vector3{0, 5, -3}, o.transform().forward(), miss));
    // The next pass adds its collider to the same object and expects to be the one that is hit.
    // With this one still there, two screens would lie in the same place, so it is destroyed and a
    // frame is run first.
    scene().destroy(c);
    frames(1);
  }
  EXPECT_EQ(Mesh::grid(1, 1, 50, 20)->triangleCount(), 2000);
  EXPECT_THROW(Mesh({{0, 0, 0}}, {}, {0, 0, 1}), std::invalid_argument);
}

// One triangle alone: every side bounds it. Rays just inside and just outside each edge (the long
// one, where u + v = 1, included), straight down onto the triangle's plane.
TEST(MeshTest, ALoneTriangleIsHitInsideItsEdgesAndMissedJustPastEach) {
  // The texture coordinates equal the x and y of the corners, so the coordinate interpolated at a
  // hit must be the point itself.
  const Mesh triangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
  struct Case {
    const char* where;
    float x, y;
    bool hits;
  };
  const Case cases[] = {
      {"inside", 0.25f, 0.25f, true},
      {"inside the long edge", 0.49f, 0.49f, true},
      {"past the long edge", 0.51f, 0.51f, false},
      {"past the long edge near a corner", 0.95f, 0.1f, false},
      {"past the long edge near the other corner", 0.1f, 0.95f, false},
      {"past the edge on the x axis", 0.3f, -0.01f, false},
      {"past the edge on the y axis", -0.01f, 0.3f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    float t = 0;
    RaycastHit hit;
    // The mesh is asked directly, in its own space, with no collider or scene; t is the distance
    // along the ray, 2 from z = 2 down to z = 0.
    EXPECT_EQ(triangle.raycast({c.x, c.y, 2}, {0, 0, -1}, 10, t, hit), c.hits);
    if (!c.hits) continue;
    EXPECT_NEAR(t, 2.0f, 1e-5);
    EXPECT_NEAR(hit.textureCoord.x, c.x, 1e-5);
    EXPECT_NEAR(hit.textureCoord.y, c.y, 1e-5);
  }
}

TEST_F(PhysicsRaycastTest, TwoDimensionalRaysReportTheFractionOfTheirLength) {
  SceneObject& o = scene().create("Box2D");
  o.transform().setPosition({4, 0, 0});
  o.addComponent<BoxCollider2D>().size = {2, 2};
  RaycastHit2D hit = Physics2D::raycast({0, 0}, {1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit.distance, 3, 1e-5);
  // The box's left side is at 4 - 1 = 3, so the ray has used 3 of its 10 units when it hits.
  EXPECT_NEAR(hit.fraction, 0.3f, 1e-6);
  EXPECT_EQ(hit.normal, (Vector2{-1, 0}));
  EXPECT_FALSE(Physics2D::raycast({0, 0}, {1, 0}, 2.5f));
  EXPECT_FALSE(Physics2D::raycast({0, 0}, {-1, 0}, 10));
  EXPECT_FALSE(Physics2D::raycast({0, 0}, {1, 0}, 10, LayerMask::of(5)));
  // This differs from the 3D raycast, where a start inside the box is a miss: here it is a hit at
  // fraction 0.
  hit = Physics2D::raycast({4, 0}, {1, 0}, 10);
  ASSERT_TRUE(hit) << "a ray from inside hits at once";
  EXPECT_EQ(hit.fraction, 0.0f);
}

TEST_F(PhysicsRaycastTest, CamerasMapWorldPointsToPixelsAndPixelsToRays) {
  SceneObject& o = scene().create("Camera");
  o.transform().setPosition({1, 2, -5});
  auto& cam = o.addComponent<Camera>();
  cam.fieldOfView = 90;
  cam.setScreenSize(1920, 1080);
  const Vector3 centre = cam.worldToScreenPoint({1, 2, 5});
  EXPECT_NEAR(centre.x, 960, 1e-3);
  EXPECT_NEAR(centre.y, 540, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-4);
  // tan(45) = 1: at 10 m the top edge is 10 m up.
  EXPECT_NEAR(cam.worldToScreenPoint({1, 12, 5}).y, 1080, 1e-2);
  // Going from pixel to ray to point and back must end at the same pixel. The 20 is an arbitrary
  // distance, since the points along one such ray share its pixel.
  for (const Vector2 px : {Vector2{0, 0}, Vector2{100, 900}, Vector2{1919, 1}}) {
    const Ray r = cam.screenPointToRay(px);
    EXPECT_NEAR(r.direction.length(), 1.0f, 1e-5);
    const Vector3 far = r.at(20);
    const Vector3 back = cam.worldToScreenPoint(far);
    EXPECT_NEAR(back.x, px.x, 1e-2);
    EXPECT_NEAR(back.y, px.y, 1e-2);
  }
  // A target texture sets the pixel size; an orthographic camera maps without perspective.
  cam.targetTexture = std::make_shared<Texture>(Texture{"rt", 640, 480});
  cam.orthographic = true;
  cam.orthographicSize = 2;
  EXPECT_EQ(cam.pixelWidth(), 640);
  // orthographicSize is half the visible height: 2 above the camera's y of 2 is 4, and half the
  // width is 2 * 640 / 480 = 2.67, so this point falls on the far corner, pixel (640, 480). The
  // depth of 100 does not shift it.
  const Vector3 p = cam.worldToScreenPoint({1 + 2.0f * 640 / 480, 4, 100});
  EXPECT_NEAR(p.x, 640, 1e-2);
  EXPECT_NEAR(p.y, 480, 1e-2);
  const Ray r = cam.screenPointToRay({320, 240});
  expectNear(r.direction, {0, 0, 1});
  expectNear(r.origin, {1, 2, -5 + cam.nearClipPlane});
  cam.isMainCamera = true;
  EXPECT_EQ(Camera::main(), &cam);
}

TEST_F(PhysicsRaycastTest, CanvasesNumberTheirGraphicsInDrawingOrderAndRectanglesTestScreenPoints) {
  SceneObject& root = scene().create("Canvas");
  auto& canvas = root.addComponent<Canvas>();
  auto add = [&](const char* name, SceneObject& parent) -> SceneObject& {
    SceneObject& o = scene().create(name, &parent);
    o.addComponent<PanelRect>().size = {100, 50};
    o.addComponent<Graphic>();
    return o;
  };
  SceneObject& a = add("A", root);
  SceneObject& b = add("B", root);
  SceneObject& a1 = add("A1", a);
  a.transform().setSiblingIndex(1);  // B now draws before A
  canvas.markDirty();
  canvas.refresh();
  // Depth counts through the tree in sibling order, a parent before its children: B is 0, A is 1
  // and A's child A1 is 2. The new order shows after markDirty() and refresh().
  EXPECT_EQ(b.getComponent<Graphic>()->depth(), 0);
  EXPECT_EQ(a.getComponent<Graphic>()->depth(), 1);
  EXPECT_EQ(a1.getComponent<Graphic>()->depth(), 2);
  ASSERT_EQ(canvas.graphics().size(), 3u);
  EXPECT_EQ(canvas.graphics()[0], a.getComponent<Graphic>()) << "the registry keeps the order they came in";
  a.setActive(false);
  canvas.markDirty();
  canvas.refresh();
  // An element that is not drawn gets -1, and so does A1, which is inactive only through its
  // parent.
  EXPECT_EQ(a.getComponent<Graphic>()->depth(), -1);
  EXPECT_EQ(a1.getComponent<Graphic>()->depth(), -1);

  // A clone of the panel (or of one element) holds its own graphics, and the original keeps its.
  SceneObject& copy = scene().instantiate(root, nullptr);
  auto* copyCanvas = copy.getComponent<Canvas>();
  ASSERT_NE(copyCanvas, nullptr);
  // A is still inactive when the panel is cloned, yet the copy's canvas lists all three graphics.
  EXPECT_EQ(copyCanvas->graphics().size(), 3u);
  for (Graphic* g : copyCanvas->graphics()) EXPECT_EQ(&g->object().scene(), &scene());
  for (Graphic* g : copyCanvas->graphics()) EXPECT_EQ(g->canvas(), copyCanvas);
  EXPECT_EQ(canvas.graphics().size(), 3u);
  for (Graphic* g : canvas.graphics()) EXPECT_EQ(g->canvas(), &canvas);
  scene().destroy(copy);
  frames(1);

  // A rectangle 1 m ahead of a camera, seen through it.
  SceneObject& camObj = scene().create("Cam");
  auto& cam = camObj.addComponent<Camera>();
  b.transform().setPosition({0, 0, 1});
  b.transform().setLocalScale({0.01f, 0.01f, 1});  // 1 m x 0.5 m
  auto* rect = b.getComponent<PanelRect>();
  EXPECT_TRUE(rect->containsScreenPoint({960, 540}, &cam));
  // 100 * 0.01 = 1, so the rectangle ends 0.5 to either side: 0.49 is in and 0.51 is out. The
  // pixels are taken from the camera itself, so these checks need no fixed screen size.
  const Vector3 edge = cam.worldToScreenPoint({0.49f, 0, 1});
  EXPECT_TRUE(rect->containsScreenPoint({edge.x, edge.y}, &cam));
  const Vector3 outside = cam.worldToScreenPoint({0.51f, 0, 1});
  EXPECT_FALSE(rect->containsScreenPoint({outside.x, outside.y}, &cam));
  Vector3 world;
  ASSERT_TRUE(rect->screenPointToWorldPointInRectangle({edge.x, edge.y}, &cam, world));
  expectNear(world, {0.49f, 0, 1});
  // Without a camera the pixel is a point of the panel's own plane.
  b.transform().setPosition({0, 0, 0});
  b.transform().setLocalScale({1, 1, 1});
  EXPECT_TRUE(rect->containsScreenPoint({49, 24}, nullptr));
  EXPECT_FALSE(rect->containsScreenPoint({51, 0}, nullptr));
}

TEST(GradientTest, KeysBlendLinearlyAndHoldAtTheEnds) {
  // A key holds its value first and its time second, and colour and alpha have separate keys.
  // Colour stays red up to 0.25 and blue from 0.75 on, while alpha falls from 1 to 0 over the
  // whole range; at 0.5 both are halfway.
  const Gradient g({{Color::red(), 0.25f}, {Color::blue(), 0.75f}}, {{1, 0}, {0, 1}});
  EXPECT_EQ(g.evaluate(0), (Color{1, 0, 0, 1}));
  const Color mid = g.evaluate(0.5f);
  EXPECT_NEAR(mid.r, 0.5f, 1e-6);
  EXPECT_NEAR(mid.b, 0.5f, 1e-6);
  EXPECT_NEAR(mid.a, 0.5f, 1e-6);
  EXPECT_EQ(g.evaluate(1), (Color{0, 0, 1, 0}));
  EXPECT_EQ(Gradient::solid(Color::green()).evaluate(0.3f), Color::green());
}

}  // namespace
