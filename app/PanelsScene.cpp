// The panels and feedback of the headset interface: the controller button dispatcher with its two
// rays, a panel that follows the head, the hands' pinch visuals, the panel kit (tab menu, tips and
// dialog, blinking image, spinner, theme), the comment board and the on-screen log (error overlay
// with "outLog.txt", log console, toast).
#include <string>

#include "app/AppOptions.h"
#include "app/PanelsConsole.h"
#include "app/SceneParts.h"
#include "engine/Scene.h"
#include "engine/canvas/PanelRect.h"
#include "engine/render/Renderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/xr/XRRayInteractor.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/panels/Button.h"
#include "engine/panels/CanvasGroup.h"
#include "engine/panels/Image.h"
#include "engine/panels/ScrollView.h"
#include "engine/panels/Text.h"
#include "engine/templates/TemplateRegistry.h"
#include "interface/controls/FollowCamera.h"
#include "interface/controls/InputMgr.h"
#include "interface/feedback/ErrorDisplay.h"
#include "interface/feedback/LogView.h"
#include "interface/feedback/Toast.h"
#include "interface/hands/ClickLightPositionSolver.h"
#include "interface/hands/HandAimSupport.h"
#include "interface/hands/HandDotColorTween.h"
#include "interface/hands/RayPoseAnima.h"
#include "interface/loose/BulletScreen.h"
#include "interface/loose/BulletScreenHelper.h"
#include "interface/panelkit/EditMenu_UI.h"
#include "interface/panelkit/TextTip_C.h"
#include "interface/panelkit/TextTip_UI.h"
#include "interface/panelkit/ThemeApplier.h"
#include "interface/panelkit/ThemePreset.h"
#include "interface/panelkit/UIFade.h"
#include "interface/panelkit/UIManager.h"
#include "interface/panelkit/rotateMethod.h"

namespace SceneParts {

namespace {

using engine::Scene;
using engine::SceneObject;

// Expects the pointing rig to be in the scene already, because the rays and the camera are looked
// up by their "XR Origin/..." paths and not built here. Later code can rely on the follower having
// a camera, but not on both rays being set.
void buildDispatcher(Scene& scene) {
  // The dispatcher offers the pointing rig's controller rays.
  auto& input = scene.create("InputMgr").addComponent<InputMgr>();
  // A controller missing from the scene leaves its ray field untouched, so a scene without the rig
  // still gets a working dispatcher object and event wiring.
  if (SceneObject* left = scene.find("XR Origin/Left Controller")) input.leftRayInteractor = left->getComponent<engine::XRRayInteractor>();
  if (SceneObject* right = scene.find("XR Origin/Right Controller"))
    input.rightRayInteractor = right->getComponent<engine::XRRayInteractor>();
  // The console's subscriber: every event, so that `show buttons` shows what reaches subscribers.
  const auto note = [](engine::Event<>& e, std::string name) { e.addListener([name] { notePanelsButtonEvent(name); }); };
  // Holds the address of the event, because the listener has to be added to the dispatcher's own
  // member and not to a copy. The name is turned into a std::string by `note`, so the listener
  // owns its text.
  struct Named {
    engine::Event<>* event;
    const char* name;
  };
  // One row for press and one for release of six buttons on two sides, 24 in total. An event added
  // to the dispatcher stays out of `show buttons` until it has a row here.
  for (const Named& n : std::initializer_list<Named>{
           {&input.onLeftTriggerDown, "onLeftTriggerDown"},   {&input.onLeftTriggerUp, "onLeftTriggerUp"},
           {&input.onRightTriggerDown, "onRightTriggerDown"}, {&input.onRightTriggerUp, "onRightTriggerUp"},
           {&input.onLeftGripDown, "onLeftGripDown"},         {&input.onLeftGripUp, "onLeftGripUp"},
           {&input.onRightGripDown, "onRightGripDown"},       {&input.onRightGripUp, "onRightGripUp"},
           {&input.onLeftAXButtonDown, "onLeftAXButtonDown"}, {&input.onLeftAXButtonUp, "onLeftAXButtonUp"},
           {&input.onRightAXButtonDown, "onRightAXButtonDown"}, {&input.onRightAXButtonUp, "onRightAXButtonUp"},
           {&input.onLeftBYButtonDown, "onLeftBYButtonDown"}, {&input.onLeftBYButtonUp, "onLeftBYButtonUp"},
           {&input.onRightBYButtonDown, "onRightBYButtonDown"}, {&input.onRightBYButtonUp, "onRightBYButtonUp"},
           {&input.onLeftJoyStickDown, "onLeftJoyStickDown"}, {&input.onLeftJoyStickUp, "onLeftJoyStickUp"},
           {&input.onRightJoyStickDown, "onRightJoyStickDown"}, {&input.onRightJoyStickUp, "onRightJoyStickUp"},
           {&input.onLeftAppButtonDown, "onLeftAppButtonDown"}, {&input.onLeftAppButtonUp, "onLeftAppButtonUp"},
           {&input.onRightAppButtonDown, "onRightAppButtonDown"}, {&input.onRightAppButtonUp, "onRightAppButtonUp"}})
    note(*n.event, n.name);

  // Without a rig a plain root object stands in, so `follower.camera` is not null in either case.
  SceneObject* camera = scene.find("XR Origin/Main Camera");
  if (!camera) camera = &scene.create("Main Camera");
  auto& follower = scene.create("FollowPanel").addComponent<FollowCamera>();
  follower.camera = camera;
}

// Builds one hand under `hands`; the two calls differ in name and side alone. `side` has to reach
// all six input readers set below (two each on the animation, the solver and the dot), or one part
// of the hand would react to the other hand's pinch.
void buildHand(Scene& scene, SceneObject& hands, const char* name, hxr::HandType side) {
  SceneObject& hand = scene.create(name, &hands);
  // Made anew per call, so a change to this material shows on one hand and not on both. The
  // renderer's shared pointer keeps it alive after the function returns.
  auto shared = std::make_shared<engine::Material>();
  shared->name = "HandClickLight";
  hand.addComponent<engine::Renderer>().sharedMaterial = shared;
  auto& model = scene.create("PinchRay", &hand).addComponent<engine::SkinnedMeshRenderer>();
  model.meshName = "PinchRay";
  model.setBlendShapeCount(1);
  auto& anima = hand.addComponent<RayPoseAnima>();
  anima.aimFlags.setHand(side);
  anima.pinchStrength.setHand(side);
  anima.model = &model;
  // The thumb's and index finger's ends as the hand model places them.
  SceneObject& thumb = scene.create("thumb_null", &hand);
  // Positions are local to the hand and move with it. The three index joints lie on its z axis at
  // 0.045, 0.07 and 0.09, from index_2 out to the tip; the thumb's end is off that axis, about
  // 0.047 from the index tip (square root of 0.03² + 0.02² + 0.03²).
  thumb.transform().setLocalPosition({0.03f, -0.02f, 0.06f});
  SceneObject& tip = scene.create("index_null", &hand);
  tip.transform().setLocalPosition({0.0f, 0.0f, 0.09f});
  SceneObject& j3 = scene.create("index_3", &hand);
  j3.transform().setLocalPosition({0.0f, 0.0f, 0.07f});
  SceneObject& j2 = scene.create("index_2", &hand);
  j2.transform().setLocalPosition({0.0f, 0.0f, 0.045f});
  // The solver holds plain pointers to the four joints, so they have to stay in the scene as long
  // as it does.
  auto& solver = hand.addComponent<ClickLightPositionSolver>();
  solver.thumb_null = &thumb;
  solver.index_null = &tip;
  solver.index_3 = &j3;
  solver.index_2 = &j2;
  solver.pinch.setHand(side);
  solver.pinchStrength.setHand(side);
  // The dot has its own material, apart from "HandClickLight" on the hand, so recolouring one
  // leaves the other as it is.
  SceneObject& dot = scene.create("CursorDot", &hand);
  auto dotMaterial = std::make_shared<engine::Material>();
  dotMaterial->name = "CursorDot";
  dot.addComponent<engine::Renderer>().sharedMaterial = dotMaterial;
  auto& dotTween = dot.addComponent<HandDotColorTween>();
  dotTween.pinch.setHand(side);
  dotTween.pinchStrength.setHand(side);
}

// The tip view packaged at "UI/TextTip/TextTip": two tip templates and the dialog.
SceneObject& buildTipView(Scene& s, SceneObject* parent) {
  // The root is off while its parts are wired and goes on at the end, so TextTip_UI becomes active
  // in the hierarchy with its fields already filled. Keep new wiring between the two setActive
  // calls.
  SceneObject& root = s.create("TextTip", parent);
  root.setActive(false);
  auto& ui = root.addComponent<TextTip_UI>();
  SceneObject& tips = s.create("Tips", &root);
  // The name picks the field: "Tip" goes to `tip` and whatever else is listed goes to
  // `tip_Ingame`, so a third name would overwrite the second. Both stay inactive, since they are
  // patterns and not tips to be seen.
  for (const char* name : {"Tip", "TipInGame"}) {
    SceneObject& t = s.create(name, &tips);
    s.create("Text", &t).addComponent<engine::Text>();
    t.setActive(false);
    (std::string(name) == "Tip" ? ui.tip : ui.tip_Ingame) = &t;
  }
  // The window has its own active flag, so switching the root on at the end does not open the
  // dialog.
  SceneObject& window = s.create("Window", &root);
  window.setActive(false);
  ui.window = &window;
  ui.window_Title = &s.create("Title", &window).addComponent<engine::Text>();
  ui.window_Content = &s.create("Content", &window).addComponent<engine::Text>();
  for (const char* name : {"Confirm", "Cancel"}) {
    SceneObject& b = s.create(name, &window);
    s.create("Label", &b).addComponent<engine::Text>();
    (std::string(name) == "Confirm" ? ui.tipMenu_confirmBtn : ui.tipMenu_cancelBtn) = &b.addComponent<engine::Button>();
  }
  root.setActive(true);
  return root;
}

// `body` and `small` are used twice: first as parts of the menu, then at the end as themed
// elements, so the theme block has to follow the menu block.
void buildPanelKit(Scene& scene, SceneObject& panels) {
  // The tab menu: three pages in a fading body, and the small button that stands in for it.
  SceneObject& menuObject = scene.create("EditMenu", &panels);
  // Off until the pages, button and canvas group are assigned, for the same reason as the tip
  // view's root.
  menuObject.setActive(false);
  auto& menu = menuObject.addComponent<EditMenu_UI>();
  menuObject.transform().setLocalPosition({0.6f, 1.3f, 1.5f});
  SceneObject& body = scene.create("Body", &menuObject);
  // What the right ray meets: a thin box on the "UI" layer.
  body.setLayer(EditMenu_UI::kUILayer);
  // With the body at the menu's origin, the box spans x 0.4 to 0.8, y 1.15 to 1.45 and z 1.49 to
  // 1.51 in the space of `panels`.
  body.addComponent<engine::BoxCollider>().size = {0.4f, 0.3f, 0.02f};
  // Shown at start; it fades away a few seconds after the ray has rested on it and left.
  auto& group = body.addComponent<engine::CanvasGroup>();
  // The order of the names is the order of the pages in `PanelObj`: Record, Trackers, Settings.
  // The pages are children of the body, beneath its canvas group.
  for (const char* page : {"Record", "Trackers", "Settings"}) menu.PanelObj.emplace_back(&scene.create(page, &body));
  // A sibling of the menu and not its child, so it can be shown while the menu object is switched
  // off.
  SceneObject& small = scene.create("ScaleButton", &panels);
  small.addComponent<engine::Button>();
  small.setActive(false);
  menu.scaleButton = &small;
  menu.canvasGroup = &group;
  menuObject.setActive(true);

  // Passes the function and not a finished view. It comes before TextTip_C is created so that the
  // path is already known when that component starts.
  engine::TemplateRegistry::add("UI/TextTip/TextTip", buildTipView);
  SceneObject& tipParent = scene.create("Tips", &panels);
  auto& tips = scene.create("TextTip_C", &panels).addComponent<TextTip_C>();
  tips.tipview_Parent = &tipParent;

  SceneObject& blink = scene.create("Blink", &panels);
  // White with alpha 0, so the image is invisible until something raises its alpha.
  blink.addComponent<engine::Image>().setColor({1, 1, 1, 0});
  blink.addComponent<UIFade>();
  scene.create("Spinner", &panels).addComponent<rotateMethod>();
  auto& manager = scene.create("UIManager", &panels).addComponent<UIManager>();
  manager.warningScale = &scene.create("Warning", &panels);

  auto& theme = panels.addComponent<ThemeApplier>();
  // Colour parts run from 0 to 1; the primary colour, for example, is about (41, 128, 245) in
  // 8-bit terms.
  theme.theme.backgroundColor = {0.11f, 0.12f, 0.14f, 1};
  theme.theme.primaryColor = {0.16f, 0.5f, 0.96f, 1};
  theme.theme.primaryTextColor = {1, 1, 1, 1};
  body.addComponent<engine::Image>();
  body.addComponent<ThemePreset>().pesetType = ThemePresetType::Background;
  small.addComponent<engine::Image>();
  small.addComponent<ThemePreset>().pesetType = ThemePresetType::Primary;
}

// The board is wired while its root is off. An area 400 high has room for 13 comments of height 30
// without overlap (13 x 30 = 390).
void buildBoard(Scene& scene, SceneObject& panels) {
  SceneObject& root = scene.create("BulletScreen", &panels);
  root.setActive(false);
  auto& area = root.addComponent<engine::PanelRect>();
  area.size = {800, 400};
  SceneObject& templ = scene.create("Comment", &root);
  templ.addComponent<engine::PanelRect>().size = {100, 30};
  templ.addComponent<engine::Text>().setFontSize(24);
  // The pattern comment is hidden by its own flag, so it stays unseen when the root goes on.
  templ.setActive(false);
  auto& board = root.addComponent<BulletScreen>();
  board.commentTemplate = &templ;
  board.m_BulletScreenRange = &area;
  root.addComponent<BulletScreenHelper>();
  root.setActive(true);
}

void buildLogViews(Scene& scene, SceneObject& panels) {
  // Created at the scene's top level, so switching `panels` off does not switch the error overlay
  // off with it.
  scene.create("ErrorDisplay").addComponent<ErrorDisplay>();

  SceneObject& console = scene.create("LogView", &panels);
  console.setActive(false);
  auto& scroll = console.addComponent<engine::ScrollView>();
  SceneObject& content = scene.create("Content", &console);
  scroll.setContent(&content);
  auto& row = scene.create("Row", &content).addComponent<engine::Text>();
  console.addComponent<LogView>().itemTmp = &row;
  console.setActive(true);

  SceneObject& toastPanel = scene.create("ToastPanel", &panels);
  auto& label = scene.create("Text", &toastPanel).addComponent<engine::Text>();
  toastPanel.setActive(false);
  // The component sits on its own object, beside the panel it shows, so hiding the panel leaves
  // Toast itself active.
  auto& toast = scene.create("Toast", &panels).addComponent<Toast>();
  toast.Panel = &toastPanel;
  toast.text = &label;
}

}  // namespace

// The pointing rig has to be built before this call. `panels` must exist before the three builders
// that hang their objects under it, and the console commands come last, once the objects they deal
// with are in place.
void buildPanels(engine::Scene& scene, const AppOptions& /*options*/) {
  buildDispatcher(scene);
  SceneObject& hands = scene.create("Hands");
  hands.addComponent<HandAimSupport>();
  buildHand(scene, hands, "LeftHand", hxr::HandType::HandLeft);
  buildHand(scene, hands, "RightHand", hxr::HandType::HandRight);
  SceneObject& panels = scene.create("Panels");
  buildPanelKit(scene, panels);
  buildBoard(scene, panels);
  buildLogViews(scene, panels);
  addPanelsConsole();
}

}  // namespace SceneParts
