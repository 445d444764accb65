// Materials, blend shapes, panel rectangles, packaged views and repeating delayed calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/layout/ContentSizeFitter.h"
#include "engine/canvas/PanelRect.h"
#include "engine/render/Renderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/panels/Text.h"
#include "engine/templates/TemplateRegistry.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

using PanelEngineTest = testing_support::EngineFixture;

TEST_F(PanelEngineTest, ARendererChangesItsOwnMaterialAndLeavesTheSharedOne) {
  auto shared = std::make_shared<Material>();
  shared->name = "Dot";
  shared->setFloat("_MinClose", 0.7f);
  auto& a = scene().create("a").addComponent<Renderer>();
  auto& b = scene().create("b").addComponent<Renderer>();
  a.sharedMaterial = shared;
  b.sharedMaterial = shared;
  // The first material() call gives this renderer a copy of the shared material with the values it
  // holds at that moment, so _MinClose goes from 0.7 to 0 in the copy alone. sharedMaterial goes
  // on pointing at the original.
  a.material().setFloat("_MinClose", 0.0f);
  a.material().setColor("_OutColor", Color::red());
  a.material().setVector("_ClickPosition", {1, 2, 3, 1});
  a.material().setTexture("_MainTex", "dot.png");
  EXPECT_EQ(shared->getFloat("_MinClose"), 0.7f);
  EXPECT_EQ(b.material().getFloat("_MinClose"), 0.7f);
  EXPECT_EQ(a.material().getFloat("_MinClose"), 0.0f);
  EXPECT_FALSE(b.material().getColor("_OutColor"));
  EXPECT_TRUE(a.material().hasProperty("_MainTex"));
  EXPECT_EQ(a.material().name, "Dot (Instance)");
  EXPECT_EQ(a.material().describe(),
            "_MinClose = 0\n_OutColor = (1, 0, 0, 1)\n_ClickPosition = (1, 2, 3, 1)\n_MainTex = texture \"dot.png\"\n");
}

TEST_F(PanelEngineTest, BlendShapeWeightsOutsideTheMeshAreIgnored) {
  auto& mesh = scene().create("ray").addComponent<SkinnedMeshRenderer>();
  mesh.setBlendShapeCount(2);
  mesh.setBlendShapeWeight(1, 40);
  // Two shapes make 0 and 1 the valid indexes: 2 is the first one past the end and -1 lies below
  // the range. Reading index 2 back gives 0.
  mesh.setBlendShapeWeight(2, 99);
  mesh.setBlendShapeWeight(-1, 99);
  EXPECT_EQ(mesh.getBlendShapeWeight(0), 0);
  EXPECT_EQ(mesh.getBlendShapeWeight(1), 40);
  EXPECT_EQ(mesh.getBlendShapeWeight(2), 0);
  EXPECT_NE(scene().find("ray")->getComponent<Renderer>(), nullptr);
  // A mesh renderer is a renderer too: the same own-material rule holds for it.
  auto& screen = scene().create("screen").addComponent<MeshRenderer>();
  screen.sharedMaterial = std::make_shared<Material>();
  screen.material().setFloat("_Glow", 1);
  EXPECT_FALSE(screen.sharedMaterial->getFloat("_Glow"));
}

TEST_F(PanelEngineTest, ContentSizeFitterSizesTheRectangleToItsText) {
  auto& o = scene().create("comment");
  auto& rect = o.addComponent<PanelRect>();
  auto& text = o.addComponent<Text>();
  auto& fitter = o.addComponent<ContentSizeFitter>();
  text.setFontSize(20);
  text.setText("花落知多少 ok");
  fitter.fit();
  // Five Chinese characters, a space and two letters make 8 characters, each counted at half the
  // font size, 20 / 2 = 10, so the width is 80. Counting UTF-8 bytes would give 18 and a width of
  // 180.
  EXPECT_FLOAT_EQ(rect.size.x, 8 * 10.0f);
  rect.setAnchoredPosition({5, 7});
  EXPECT_EQ(o.transform().localPosition(), (Vector3{5, 7, 0}));
}

TEST_F(PanelEngineTest, PackagedViewsLoadAFreshCopyByPath) {
  // The builder runs anew on each load() of its path, which is why the two results below are
  // different objects with the same name under one parent.
  TemplateRegistry::add("UI/Test/View", [](Scene& s, SceneObject* parent) -> SceneObject& {
    SceneObject& root = s.create("View", parent);
    s.create("Label", &root).addComponent<Text>().setText("hello");
    return root;
  });
  auto& parent = scene().create("Canvas");
  SceneObject* first = TemplateRegistry::load("UI/Test/View", &parent);
  SceneObject* second = TemplateRegistry::load("UI/Test/View", &parent);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(parent.transform().childCount(), 2);
  EXPECT_EQ(scene().find("Canvas/View/Label")->getComponent<Text>()->text(), "hello");
  EXPECT_EQ(TemplateRegistry::load("UI/Missing"), nullptr);
  // The registry is reached through static calls and is not bound to this test's scene, so the
  // entry is taken out again here.
  TemplateRegistry::clear();
  EXPECT_FALSE(TemplateRegistry::contains("UI/Test/View"));
}

class Pinger : public Component {
  ENGINE_COMPONENT(Pinger)
 public:
  std::vector<double> pings;
  void Ping() {
    pings.push_back(Time::gameTime());
    // The time is recorded before this check, so the current call counts: with stopAfter at 2 the
    // second Ping cancels the rest. At 0 the calls go on until they are cancelled from outside.
    if (stopAfter > 0 && static_cast<int>(pings.size()) >= stopAfter) cancelInvoke("Ping");
  }
  int stopAfter = 0;
  // The repeating calls name their operation by text; this entry ties "Ping" to the method.
  static void describe(OperationTable<Pinger>& ops) { ops.add("Ping", &Pinger::Ping); }
};

TEST_F(PanelEngineTest, ARepeatingCallKeepsItsCycleUntilCancelled) {
  auto& p = scene().create("p").addComponent<Pinger>();
  p.invokeRepeating("Ping", 1.0, 15.0);
  frames(3100, 0.01);  // 31 s
  // Calls fall due at 1, 1 + 15 = 16 and 16 + 15 = 31 s, the last at the very end of the run. They
  // come on frames, hence a tolerance of one 0.01 s step and a little more.
  ASSERT_EQ(p.pings.size(), 3u);
  EXPECT_NEAR(p.pings[0], 1.0, 0.011);
  EXPECT_NEAR(p.pings[1], 16.0, 0.011);
  EXPECT_NEAR(p.pings[2], 31.0, 0.011);
  EXPECT_TRUE(p.isInvoking("Ping"));
  p.cancelInvoke("Ping");
  // Another 20 s lead to 51 s, past the 46 s at which a fourth call would fall due.
  frames(2000, 0.01);
  EXPECT_EQ(p.pings.size(), 3u);

  auto& q = scene().create("q").addComponent<Pinger>();
  q.stopAfter = 2;  // cancels itself from inside its own call
  q.invokeRepeating("Ping", 0.0, 0.5);
  frames(300, 0.01);
  EXPECT_EQ(q.pings.size(), 2u);
  EXPECT_FALSE(q.isInvoking("Ping"));

  auto& once = scene().create("once").addComponent<Pinger>();
  once.invokeRepeating("Ping", 0.1, 0.0);  // no period: a single call
  frames(100, 0.01);
  EXPECT_EQ(once.pings.size(), 1u);
}

}  // namespace
