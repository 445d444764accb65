/*
 * Drives the panel components on a simulated clock: a menu that fades with the controller ray,
 * text tips and dialogs, a sliding tip, a blinking image, a spinner and a themed panel. The tests
 * build scene objects, step time with frames() and read back alpha, text, colour or active state.
 * Start-up and timed work run inside those frames, so the number of frames before a check is part
 * of the test. The tip view comes from a template in a registry reached through static calls,
 * which is emptied after a test so that its templates do not reach the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/PanelRect.h"
#include "engine/panels/Button.h"
#include "engine/panels/CanvasGroup.h"
#include "engine/panels/Image.h"
#include "engine/panels/Text.h"
#include "engine/templates/TemplateRegistry.h"
#include "engine/tween/Tween.h"
#include "engine/physics/BoxCollider.h"
#include "engine/xr/XRRayInteractor.h"
#include "interface/controls/InputMgr.h"
#include "interface/panelkit/EditMenu_UI.h"
#include "interface/panelkit/TextTip_C.h"
#include "interface/panelkit/TextTip_UI.h"
#include "interface/panelkit/ThemeApplier.h"
#include "interface/panelkit/ThemePreset.h"
#include "interface/panelkit/TipAnimation.h"
#include "interface/panelkit/UIFade.h"
#include "interface/panelkit/rotateMethod.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class PanelKitTest : public testing_support::EngineFixture {
 protected:
  void TearDown() override {
    TemplateRegistry::clear();
    EngineFixture::TearDown();
  }
};

// The menu with four pages, its small button and the right controller's ray at the origin. The
// menu's tab (a child of its body) is a box on the "UI" layer 2 m ahead; another box on the "UI"
// layer lies behind the ray, and a box on the default layer stands between the ray and the menu.
class EditMenuTest : public PanelKitTest {
 protected:
  void SetUp() override {
    PanelKitTest::SetUp();
    auto& input = scene().create("InputMgr").addComponent<InputMgr>();
    ray = &scene().create("RightRay").addComponent<XRRayInteractor>();
    input.rightRayInteractor = ray;
    menuObject = &scene().create("EditMenu");
    // The menu stays inactive until its pages, button and group are assigned; made active earlier,
    // it would be enabled with an empty PanelObj and null references.
    menuObject->setActive(false);
    menu = &menuObject->addComponent<EditMenu_UI>();
    auto& body = scene().create("Body", menuObject);
    group = &body.addComponent<CanvasGroup>();
    group->setAlpha(0);
    for (int i = 0; i < 4; ++i) menu->PanelObj.emplace_back(&scene().create("Page" + std::to_string(i), &body));
    auto& button = scene().create("ScaleButton");
    button.addComponent<Button>();
    small = &button;
    menu->scaleButton = small;
    menu->canvasGroup = group;
    child = &scene().create("Tab", &body);
    child->transform().setPosition({0, 0, 2});
    child->setLayer(EditMenu_UI::kUILayer);
    child->addComponent<BoxCollider>();
    auto& blocker = scene().create("Blocker");
    blocker.transform().setPosition({0, 0, 1});
    blocker.addComponent<BoxCollider>().size = {1, 1, 0.1f};
    elsewhere = &scene().create("Elsewhere");
    elsewhere->transform().setPosition({0, 0, -2});
    elsewhere->setLayer(EditMenu_UI::kUILayer);
    elsewhere->addComponent<BoxCollider>();
    menuObject->setActive(true);
    aim(nullptr);
  }
  // Points the ray at an object, or up at nothing.
  void aim(SceneObject* target) {
    const Vector3 dir = target ? target->transform().position() - ray->transform().position() : Vector3{0, 1, 0};
    // The up hint must not be parallel to the direction looked along, so the vertical ray takes
    // forward instead of up.
    ray->transform().setRotation(Quaternion::lookRotation(dir, target ? Vector3::up() : Vector3::forward()));
  }
  // Frames of 0.1 s until the menu's alpha passes `alpha` (downwards), as game time.
  double timeUntilAlphaAtMost(float alpha, int maxFrames = 200) {
    // Alpha is read after the frame, so the time returned can be up to one step of 0.1 s late. If
    // the level is not reached in maxFrames, 20 s by default, the result is -1, which fails the
    // comparisons made with it.
    for (int i = 0; i < maxFrames; ++i) {
      frames(1, 0.1);
      if (group->alpha() <= alpha) return Time::gameTime();
    }
    return -1;
  }

  XRRayInteractor* ray = nullptr;
  SceneObject* menuObject = nullptr;
  EditMenu_UI* menu = nullptr;
  CanvasGroup* group = nullptr;
  SceneObject* small = nullptr;
  SceneObject* child = nullptr;
  SceneObject* elsewhere = nullptr;
};

TEST_F(EditMenuTest, RestingOnAChildFadesInWithinAFifthOfASecond) {
  frames(1, 0.1);
  aim(child);
  // Hover starts in the first 0.05 s frame. After three such frames, 0.15 s, the fade must still
  // be running, and the fourth brings it to 0.2 s and full alpha.
  frames(1, 0.05);
  EXPECT_TRUE(menu->Ishover());
  frames(2, 0.05);
  EXPECT_LT(group->alpha(), 1.0f);
  frames(1, 0.05);
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
  EXPECT_TRUE(loggedContains("hit=Tab", LogType::Info));
  EXPECT_FALSE(loggedContains("hit=Blocker"));  // only the "UI" layer counts
}

TEST_F(EditMenuTest, ARayOnAnotherUIObjectIsNoHover) {
  aim(elsewhere);
  frames(3, 0.1);
  // The ray does hit something on the UI layer, as the log shows, but the object is not below the
  // menu, so the layer alone does not make a hover.
  EXPECT_FALSE(menu->Ishover());
  EXPECT_TRUE(loggedContains("hit=Elsewhere", LogType::Info));
}

TEST_F(EditMenuTest, FadeOutStagesAfterTheRayLeaves) {
  aim(child);
  frames(5, 0.1);
  ASSERT_FLOAT_EQ(group->alpha(), 1.0f);
  aim(nullptr);
  frames(1, 0.1);
  // Time is taken after the frame in which the menu notices the lost ray, since the wait begins
  // there.
  const double left = Time::gameTime();
  EXPECT_TRUE(menu->fadingOut());
  const double half = timeUntilAlphaAtMost(0.5f);
  // The 2.5 s wait and the first stage bring alpha to half at 3 s, and it is gone at 5 s. The
  // tolerance allows two frames of 0.1 s.
  EXPECT_NEAR(half - left, 3.0, 0.21);
  EXPECT_TRUE(group->object().activeSelf());
  const double gone = timeUntilAlphaAtMost(0.0f);
  EXPECT_NEAR(gone - left, 5.0, 0.21);
  frames(1, 0.1);
  EXPECT_FALSE(group->object().activeSelf());
  EXPECT_TRUE(small->activeSelf());
  EXPECT_FALSE(menu->fadingOut());
}

TEST_F(EditMenuTest, ComingBackWithinTheWaitStopsTheFadeOutAndFadesInFromTheCurrentAlpha) {
  aim(child);
  frames(5, 0.1);
  aim(nullptr);
  frames(10, 0.1);  // 1 s of the 2.5 s wait
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
  aim(child);
  frames(1, 0.1);
  EXPECT_FALSE(menu->fadingOut());
  // The ray leaves a second time for one frame, so two fade-outs have been started by now. The 4 s
  // that follow outlast the 3 s by which either would have halved the alpha.
  aim(nullptr);
  frames(1, 0.1);
  aim(child);
  frames(40, 0.1);  // the first fade-out was stopped: nothing fades
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
}

TEST_F(EditMenuTest, TheSmallButtonFadesTheMenuInAndIsNeverHiddenAgain) {
  frames(1, 0.1);
  // This is the state a finished fade-out leaves: the press has to switch the body on again, as
  // well as set the hover without any ray.
  group->object().setActive(false);
  std::string why;
  ASSERT_TRUE(small->getComponent<Button>()->press(&why)) << why;
  EXPECT_TRUE(menu->Ishover());
  EXPECT_TRUE(group->object().activeSelf());
  frames(1, 0.1);  // the ray is elsewhere: the fade-out starts
  EXPECT_FALSE(menu->Ishover());
  frames(60, 0.1);
  EXPECT_FALSE(group->object().activeSelf());
  EXPECT_TRUE(small->activeSelf());
}

TEST_F(EditMenuTest, OnePageAtATimeAndPageZeroOnEnableAndDisable) {
  menu->SetShowPanel(2);
  std::vector<bool> active;
  for (auto& p : menu->PanelObj) active.push_back(p->activeSelf());
  EXPECT_EQ(active, (std::vector<bool>{false, false, true, false}));
  menu->setEnabled(false);
  menu->setEnabled(true);
  EXPECT_TRUE(menu->PanelObj[0]->activeSelf());
  EXPECT_FALSE(menu->PanelObj[2]->activeSelf());
}

// The tip view as a packaged view: the dialog with its texts and buttons and the two templates.
void registerTipView() {
  TemplateRegistry::add("UI/TextTip/TextTip", [](Scene& s, SceneObject* parent) -> SceneObject& {
    SceneObject& root = s.create("TextTip", parent);
    // Built inactive and activated last, so that TextTip_UI is not enabled before its window,
    // buttons and tip templates are assigned.
    root.setActive(false);
    auto& ui = root.addComponent<TextTip_UI>();
    auto& tips = s.create("Tips", &root);
    auto& tip = s.create("Tip", &tips);
    s.create("Text", &tip).addComponent<Text>();
    // This tip is a template: it is left inactive, and a shown tip is a separate object put beside
    // it under Tips.
    tip.setActive(false);
    auto& plain = s.create("TipInGame", &tips);
    s.create("Text", &plain).addComponent<Text>();
    plain.setActive(false);
    auto& window = s.create("Window", &root);
    window.setActive(false);
    ui.window = &window;
    ui.window_Title = &s.create("Title", &window).addComponent<Text>();
    ui.window_Content = &s.create("Content", &window).addComponent<Text>();
    for (const char* name : {"Confirm", "Cancel"}) {
      auto& b = s.create(name, &window);
      s.create("Label", &b).addComponent<Text>();
      (std::string(name) == "Confirm" ? ui.tipMenu_confirmBtn : ui.tipMenu_cancelBtn) = &b.addComponent<Button>();
    }
    ui.tip = &tip;
    ui.tip_Ingame = &plain;
    root.setActive(true);
    return root;
  });
}

class TextTipTest : public PanelKitTest {
 protected:
  void SetUp() override {
    PanelKitTest::SetUp();
    registerTipView();
    auto& canvas = scene().create("Canvas");
    controller = &scene().create("TextTip_C").addComponent<TextTip_C>();
    controller->tipview_Parent = &canvas;
  }
  // The controller makes its view on the first request, so a tip is shown just to get one, and one
  // frame lets the new view start.
  TextTip_UI& view() {
    controller->ShowTipInGame("warm-up");
    frames(1);
    return *controller->tipView();
  }
  TextTip_C* controller = nullptr;
};

TEST_F(TextTipTest, TheViewIsMadeOnceUnderItsParent) {
  EXPECT_EQ(TextTip_C::Ins(), controller);
  EXPECT_EQ(controller->tipView(), nullptr);
  controller->ShowTip("a", DebugColor::red);
  TextTip_UI* first = controller->tipView();
  ASSERT_NE(first, nullptr);
  controller->ShowTip("b", DebugColor::red);
  EXPECT_EQ(controller->tipView(), first);
  EXPECT_NE(scene().find("Canvas/TextTip"), nullptr);
  controller->loadPath = "UI/Missing";
}

TEST_F(TextTipTest, ADialogAnswersAPressInTheFrameItsViewWasMade) {
  std::vector<std::string> ran;
  controller->ShowWindow("T", "C", [&] { ran.push_back("confirm"); }, [&] { ran.push_back("cancel"); });
  TextTip_UI& ui = *controller->tipView();
  // No frame runs between the request and the press, so the buttons must already be wired when
  // ShowWindow returns and cannot wait for the view's first frame.
  ASSERT_TRUE(ui.tipMenu_confirmBtn->press());
  EXPECT_EQ(ran, std::vector<std::string>{"confirm"});
  EXPECT_FALSE(ui.window->activeSelf());
}

TEST_F(TextTipTest, AColouredTipShowsItsMarkupAndIsDestroyedThreeSecondsLater) {
  TextTip_UI& ui = view();
  SceneObject* tip = ui.ShowTip("x", DebugColor::red);
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->activeSelf());
  EXPECT_EQ(tip->getComponentInChildren<Text>()->text(), "<color=#ff0000ff>x</color>");
  EXPECT_EQ(tip->transform().parent(), ui.tip->transform().parent());
  // The Ref turns false once the object is destroyed, while the plain pointer must not be used
  // after that. After 29 frames 2.9 s have passed and the tip is there; after 31, at 3.1 s, it is
  // gone.
  Ref<SceneObject> ref(tip);
  frames(29, 0.1);
  EXPECT_TRUE(ref);
  frames(2, 0.1);
  EXPECT_FALSE(ref);
  SceneObject* odd = ui.ShowTip("y", static_cast<DebugColor>(40));
  EXPECT_EQ(odd->getComponentInChildren<Text>()->text(), "<color=>y</color>");
}

// Each row: the callbacks a dialog is shown with, the button pressed, what runs, and whether the
// cancel button shows.
TEST_F(TextTipTest, DialogTable) {
  // All rows use one view, so a callback left over from an earlier row would run here and show its
  // row number.
  TextTip_UI& ui = view();
  std::vector<std::string> ran;
  struct Row {
    bool withConfirm, withCancel;
    bool pressConfirm;
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows = {
      {true, true, true, {"confirm 0"}},
      {true, true, false, {"cancel 1"}},
      {false, false, true, {}},   // an earlier dialog's action never runs
      {true, false, true, {"confirm 3"}},
      {false, true, false, {"cancel 4"}},
      {false, true, true, {}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    ran.clear();
    std::function<void()> confirm, cancel;
    if (r.withConfirm) confirm = [&ran, i] { ran.push_back("confirm " + std::to_string(i)); };
    if (r.withCancel) cancel = [&ran, i] { ran.push_back("cancel " + std::to_string(i)); };
    controller->ShowWindow("T" + std::to_string(i), "C", confirm, cancel);
    EXPECT_TRUE(ui.window->activeSelf());
    EXPECT_EQ(ui.window_Title->text(), "T" + std::to_string(i));
    // Without a cancel action the dialog shows no cancel button; the confirm button can be pressed
    // in any case and closes the window even with no action, as in rows 2 and 5.
    EXPECT_EQ(ui.tipMenu_cancelBtn->object().activeSelf(), r.withCancel) << i;
    EXPECT_EQ(TextTip_UI::buttonText(ui.tipMenu_confirmBtn.get())->text(), "确认");
    EXPECT_EQ(TextTip_UI::buttonText(ui.tipMenu_cancelBtn.get())->text(), "取消");
    std::string why;
    EXPECT_TRUE((r.pressConfirm ? ui.tipMenu_confirmBtn : ui.tipMenu_cancelBtn)->press(&why)) << i << why;
    EXPECT_EQ(ran, r.expected) << i;
    EXPECT_FALSE(ui.window->activeSelf());
  }
  controller->ShowWindow("t", "c", "Yes", "No", [] {}, [] {});
  EXPECT_EQ(TextTip_UI::buttonText(ui.tipMenu_confirmBtn.get())->text(), "Yes");
  EXPECT_EQ(TextTip_UI::buttonText(ui.tipMenu_cancelBtn.get())->text(), "No");
}

TEST_F(PanelKitTest, TipAnimationSlidesInAndRemovesTheTipAfterItsLifetime) {
  auto& tip = scene().create("Tip");
  auto& rect = tip.addComponent<PanelRect>();
  rect.setAnchoredPosition({300, -40});
  auto& anim = tip.addComponent<TipAnimation>();
  anim.rect = &rect;
  anim.animationDuration = 0.5;
  anim.survivalDuration = 2.0;
  Ref<SceneObject> ref(&tip);
  frames(1, 0.1);  // start: the sequence is built
  // Six more frames make 0.6 s, past the 0.5 s slide that ends at the origin, while the 2 s
  // lifetime is still running.
  frames(6, 0.1);
  EXPECT_NEAR(rect.anchoredPosition().x, 0.0f, 1e-4);
  EXPECT_NEAR(rect.anchoredPosition().y, 0.0f, 1e-4);
  EXPECT_TRUE(ref);
  frames(15, 0.1);
  EXPECT_FALSE(ref);

  auto& early = scene().create("Early");
  auto& a2 = early.addComponent<TipAnimation>();
  Ref<SceneObject> earlyRef(&early);
  frames(2, 0.1);
  // The handle is copied first, because a2 is destroyed with its object and must not be read
  // afterwards.
  Tween seq = a2.sequence;
  a2.setEnabled(false);  // disabled: killed and destroyed at once
  frames(1, 0.1);
  EXPECT_FALSE(earlyRef);
  EXPECT_FALSE(seq.isActive());
}

TEST_F(PanelKitTest, UIFadeBlinksOnAFifteenSecondCycleAndStopsWhenDestroyed) {
  auto& o = scene().create("Blink");
  auto& image = o.addComponent<Image>();
  image.setColor({1, 1, 1, 0});
  o.addComponent<UIFade>();
  struct Sample {
    double at;
    float alpha;
  };
  std::vector<Sample> samples;
  for (int i = 0; i < 350; ++i) {
    frames(1, 0.1);
    samples.push_back({Time::gameTime(), image.color().a});
  }
  // Gives the alpha of the first sample at or after t. The small margin is needed since a sum of
  // 0.1 s steps may end just below the round number.
  auto alphaAt = [&](double t) {
    for (const auto& s : samples)
      if (s.at >= t - 1e-6) return s.alpha;
    return -1.0f;
  };
  EXPECT_GT(alphaAt(0.6), 0.5f);   // rising
  EXPECT_LT(alphaAt(1.9), 0.5f);   // falling
  EXPECT_FLOAT_EQ(alphaAt(5.0), 0.0f);
  EXPECT_FLOAT_EQ(alphaAt(14.9), 0.0f);
  EXPECT_GT(alphaAt(15.8), 0.5f);  // the next cycle
  EXPECT_FLOAT_EQ(alphaAt(20.0), 0.0f);
  scene().destroy(o);
  // 20 s are longer than a cycle, so a blink that went on without its object would still be listed
  // here.
  frames(200, 0.1);
  EXPECT_TRUE(Tweens::active().empty());
}

TEST_F(PanelKitTest, SpinnerTurnsOneDegreeAFrameAboutMinusZ) {
  auto& spinner = scene().create("Spinner");
  spinner.addComponent<rotateMethod>();
  // One degree per frame makes a quarter turn in 90 frames, which takes the right axis from +x to
  // -y.
  frames(90);
  EXPECT_NEAR(spinner.transform().right().y, -1.0f, 1e-4);  // 90 degrees clockwise seen from the front
}

TEST_F(PanelKitTest, ThemesAreAppliedByRole) {
  auto& root = scene().create("Panel");
  auto& applier = root.addComponent<ThemeApplier>();
  applier.theme.backgroundColor = {0.1f, 0.1f, 0.1f, 1};
  applier.theme.primaryTextColor = {0.9f, 0.8f, 0.7f, 1};
  applier.theme.secondaryColor_Alpha = {0, 0, 1, 0.5f};
  auto& bg = scene().create("Bg", &root);
  bg.addComponent<Image>();
  bg.addComponent<ThemePreset>().pesetType = ThemePresetType::Background;
  auto& title = scene().create("Title", &root);
  title.addComponent<Text>();
  title.addComponent<ThemePreset>().pesetType = ThemePresetType::PrimaryText;
  auto& hidden = scene().create("Overlay", &root);
  // Apply has to reach inactive children too, which is why three presets are counted and the
  // overlay is coloured.
  hidden.setActive(false);
  hidden.addComponent<Image>();
  hidden.addComponent<ThemePreset>().pesetType = ThemePresetType::Secondary_Alpha;
  EXPECT_EQ(applier.Apply(), 3);
  EXPECT_EQ(bg.getComponent<Image>()->color(), (Color{0.1f, 0.1f, 0.1f, 1}));
  EXPECT_EQ(title.getComponent<Text>()->color(), (Color{0.9f, 0.8f, 0.7f, 1}));
  EXPECT_EQ(hidden.getComponent<Image>()->color(), (Color{0, 0, 1, 0.5f}));
  EXPECT_EQ(applier.themePresetDic[ThemePresetType::PrimaryText].size(), 1u);
}

}  // namespace
