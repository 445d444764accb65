/*
 * Lets typed commands steer the pointing rays, a simulated hand's pinch and held keys or buttons,
 * and prints what the rays and input devices report. A handler gets the split line with the
 * command's own name as word 0, checks the words, changes the state and writes one line to `out`;
 * on failure it writes the reason to `err` and returns false. Nothing is stored here: the effects
 * live in the scene, the headset backend, BasicInput and the interaction-mode manager, so a held
 * select, key or pinch outlasts the command that set it. registerCommands ties the handlers and
 * the two show topics to their names.
 */
#include "app/PointingConsole.h"

#include <charconv>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/ConsoleCommands.h"
#include "app/PanelGridLayout.h"
#include "engine/Engine.h"
#include "engine/PrintableText.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/PanelRect.h"
#include "engine/input/BasicInput.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/xr/XRRayInteractor.h"
#include "interface/pointing/InteractionModeManager.h"
#include "interface/pointing/RayHitPoint.h"
#include "interface/pointing/RenderTargetGraphicRaycaster.h"
#include "interface/pointing/XRUIHoverState.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"

using namespace engine;

namespace {

struct NamedRay {
  const char* name;
  const char* path;
};
// The paths have to name the very object that carries the interactor: findRay also searches
// children, but showPointing looks at the object itself and skips the ray if it is not there.
constexpr NamedRay kRays[] = {{"head", "XR Origin/Head Ray"},
                              {"left", "XR Origin/Left Controller"},
                              {"right", "XR Origin/Right Controller"},
                              {"lefthand", "XR Origin/Left Hand/Ray"},
                              {"righthand", "XR Origin/Right Hand/Ray"}};

// World positions get three decimals and screen positions one: (0, 1.3, 1.5) prints as "(0.000,
// 1.300, 1.500)".
std::string text(const Vector3& v) { return fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z); }
std::string text(const Vector2& v) { return fmt::format("({:.1f}, {:.1f})", v.x, v.y); }

// A word outside the table is taken as a scene path. The search covers inactive objects too, so a
// ray can be aimed before it is switched on. On null the error is already written, and callers
// just return false.
XRRayInteractor* findRay(const std::string& word, std::ostream& err) {
  std::string path = word;
  for (const auto& r : kRays)
    if (word == r.name) path = r.path;
  SceneObject* o = Engine::current().scene().find(path);
  auto* ray = o ? o->getComponentInChildren<XRRayInteractor>(true) : nullptr;
  if (!ray) err << "console: no ray interactor " << printable(word) << " (head, left, right, lefthand, righthand or a path)\n";
  return ray;
}

// Where on the visible screen a panel element of a render-texture panel is shown.
bool shownOnScreen(const PanelRect& rect, Vector3& aim) {
  // Follows the element through the picture: its world centre becomes a pixel of the panel's
  // camera, then a texture coordinate, then a point on the screen's mesh, then a world position. A
  // false result leaves `aim` unset and means the element has no such screen or lies outside it;
  // the caller then aims at the element itself.
  Canvas* canvas = rect.getComponentInParent<Canvas>();
  auto* raycaster = canvas ? canvas->getComponent<uikit::ui::RenderTargetGraphicRaycaster>() : nullptr;
  if (!raycaster || !raycaster->TargetScreen || !canvas->worldCamera) return false;
  SceneObject& screen = *raycaster->TargetScreen;
  auto* collider = screen.getComponent<MeshCollider>();
  auto* renderer = screen.getComponent<MeshRenderer>();
  if (!collider || !collider->sharedMesh || !renderer || !renderer->sharedMaterial ||
      !renderer->sharedMaterial->mainTexture)
    return false;
  const Texture& texture = *renderer->sharedMaterial->mainTexture;
  const Vector3 pixel = canvas->worldCamera->worldToScreenPoint(rect.worldCenter());
  // Scales the pixel to the 0 to 1 range of texture coordinates: pixel (512, 128) on a 1024 x 512
  // texture gives (0.5, 0.25). This relies on the camera counting its pixels over that same
  // texture size.
  const Vector2 uv{pixel.x / static_cast<float>(texture.width), pixel.y / static_cast<float>(texture.height)};
  Vector3 local;
  if (!collider->sharedMesh->pointAtTextureCoord(uv, local)) return false;
  aim = screen.transform().transformPoint(local);
  return true;
}

// Turns the ray's origin once and does not track the target, so a target that moves later has to
// be pointed at again.
bool point(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (words.size() != 3) {
    err << "console: usage: point INTERACTOR OBJECT-PATH\n";
    return false;
  }
  XRRayInteractor* ray = findRay(words[1], err);
  if (!ray) return false;
  SceneObject* target = Engine::current().scene().find(words[2]);
  if (!target) {
    err << "console: no object at " << printable(words[2]) << "\n";
    return false;
  }
  // Panels built or cloned since the last layout get their place first.
  if (auto* layout = target->getComponentInParent<PanelGridLayout>()) layout->layOut();
  Vector3 aim;
  // The panel element is tested first, so an object with both a PanelRect and a collider is
  // treated as a panel element.
  if (auto* rect = target->getComponent<PanelRect>()) {
    if (!shownOnScreen(*rect, aim)) aim = rect->worldCenter();
  } else if (target->getComponent<Collider>()) {
    // Aims at the object's own position, which need not be the middle of its collider.
    aim = target->transform().position();
  } else {
    err << "console: " << printable(words[2]) << " is neither a panel element nor an object with a collider\n";
    return false;
  }
  // An interactor may cast from a separate origin object. That one has to be turned, since turning
  // the interactor itself might not move the ray.
  Transform& origin = ray->rayOriginTransform ? ray->rayOriginTransform->transform() : ray->transform();
  const Vector3 from = origin.position();
  // A zero vector has no direction to look along, so this case is refused before the rotation is
  // computed.
  if ((aim - from).lengthSquared() <= 0) {
    err << "console: " << printable(words[2]) << " is at the ray's origin\n";
    return false;
  }
  origin.setRotation(Quaternion::lookRotation(aim - from));
  out << "aimed " << printable(words[1]) << " at " << printable(words[2]) << " " << text(aim)
      << (ray->object().activeInHierarchy() ? "" : " (the interactor is not active now)") << "\n";
  return true;
}

// The return value says whether the word was understood, and `value` carries the state: "up"
// returns true with `value` false. An unknown word returns false and leaves `value` alone. The
// comma operator assigns first and then yields true.
bool onOff(const std::string& word, bool& value) {
  if (word == "on" || word == "down") return value = true, true;
  if (word == "off" || word == "up") return value = false, true;
  return false;
}

bool selectRay(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  bool held = false;
  // The length test has to come first: it keeps words[2] from being read when it does not exist.
  if (words.size() != 3 || !onOff(words[2], held)) {
    err << "console: usage: select INTERACTOR down|up\n";
    return false;
  }
  XRRayInteractor* ray = findRay(words[1], err);
  if (!ray) return false;
  ray->setSelectHeld(held);
  out << "select " << printable(words[1]) << (held ? " down" : " up") << "\n";
  return true;
}

bool click(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (words.size() != 2) {
    err << "console: usage: click INTERACTOR\n";
    return false;
  }
  XRRayInteractor* ray = findRay(words[1], err);
  if (!ray) return false;
  // The click comes before the query, so the object printed is what the ray reports once the click
  // call has returned.
  ray->click();
  RaycastResult ui;
  out << "click " << printable(words[1]);
  if (ray->tryGetCurrentUIRaycastResult(ui)) out << " over " << ui.gameObject->path();
  out << "\n";
  return true;
}

// The simulated headset belongs to the backend. Callers look it up on each command, so a change of
// backend is noticed.
SimulatedHeadset* simulator(std::ostream& err) {
  auto* sim = dynamic_cast<SimulatedHeadset*>(&HeadsetBackend::current());
  if (!sim) err << "console: the headset is not simulated\n";
  return sim;
}

bool pinch(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  bool on = false;
  float strength = 0;
  if (words.size() < 3 || words.size() > 4 || (words[1] != "left" && words[1] != "right") || !onOff(words[2], on)) {
    err << "console: usage: pinch left|right on|off [STRENGTH]\n";
    return false;
  }
  // The default follows the state, 1 for on and 0 for off. A given number replaces it without
  // changing the state, so `pinch left off 0.4` clears the flag but reports strength 0.4.
  strength = on ? 1.0f : 0.0f;
  if (words.size() == 4) {
    const auto [end, ec] = std::from_chars(words[3].data(), words[3].data() + words[3].size(), strength);
    // Requiring the parse to end at the word's end refuses "0.5x". The range test is written as a
    // negated "inside", because "nan" parses as a number and fails both comparisons.
    if (ec != std::errc() || end != words[3].data() + words[3].size() || !(strength >= 0 && strength <= 1)) {
      err << "console: pinch strength is a number from 0 to 1\n";
      return false;
    }
  }
  SimulatedHeadset* sim = simulator(err);
  if (!sim) return false;
  // The ray-touched flag over whatever else the hand's aim reports, and the strength.
  SimulatedHeadset::AimScript& aim = sim->aims[words[1] == "left" ? 0 : 1];
  // Takes the aim status in force now and removes just the touched bit, so the hand's other flags
  // are written back unchanged. The flag is widened to 64 bits before it is inverted; inverting a
  // narrower unsigned value would also clear the upper bits.
  const std::uint64_t others = sim->aimAt(words[1] == "left" ? 0 : 1).aimStatus & ~std::uint64_t{hxr::AimRayTouched};
  aim.status = on ? others | hxr::AimRayTouched : others;
  aim.strength = strength;
  out << "pinch " << words[1] << (on ? " on" : " off") << fmt::format(" strength {:.2f}", strength) << "\n";
  return true;
}

bool hold(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  bool held = false;
  if (words.size() != 3 || !onOff(words[2], held)) {
    err << "console: usage: hold KEY-CODE|BUTTON-NAME on|off\n";
    return false;
  }
  int code = 0;
  // A word that is an integer from end to end is a key code; anything else is a button name. "330"
  // sets key 330 and "Cancel" a button, while "3rd" stops after the 3 and counts as a name, as
  // does a number too large for int.
  const auto [end, ec] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), code);
  if (ec == std::errc() && end == words[1].data() + words[1].size()) {
    BasicInput::setKey(code, held);
  } else {
    BasicInput::setButton(words[1], held);
  }
  out << "hold " << printable(words[1]) << (held ? " on" : " off") << "\n";
  return true;
}

bool hideLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  bool hide = false;
  if (words.size() != 2 || !onOff(words[1], hide)) {
    err << "console: usage: hideline on|off\n";
    return false;
  }
  // The manager is reached through a static pointer that is null when there is none, so it is
  // tested before use.
  if (!InteractionModeManager::Instance) {
    err << "console: no interaction-mode manager\n";
    return false;
  }
  InteractionModeManager::Instance->setHideLine(hide);
  out << "hideline " << (hide ? "on" : "off") << "\n";
  return true;
}

const char* deviceName(hxr::ActiveInputDevice d) {
  // No default case, so a compiler can warn when an enumerator is added without a name. The "?"
  // covers values outside the enumeration.
  switch (d) {
    case hxr::ActiveInputDevice::HeadActive: return "HeadActive";
    case hxr::ActiveInputDevice::ControllerActive: return "ControllerActive";
    case hxr::ActiveInputDevice::HandTrackingActive: return "HandTrackingActive";
  }
  return "?";
}

void showPointing(std::ostream& out) {
  if (const auto* m = InteractionModeManager::Instance)
    out << "input kind " << deviceName(m->currentActiveInputDevice()) << ", focus "
        << (m->focusStateAcquired() ? "True" : "False") << ", lines hidden " << (m->HideLine() ? "True" : "False")
        << "\n";
  // A ray missing from the scene gets no line, and an inactive one prints just "off", since its
  // hits and cursor would say nothing about the present.
  for (const auto& r : kRays) {
    SceneObject* o = Engine::current().scene().find(r.path);
    auto* ray = o ? o->getComponent<XRRayInteractor>() : nullptr;
    if (!ray) continue;
    out << r.name << ": " << (o->activeInHierarchy() ? "on" : "off");
    if (o->activeInHierarchy()) {
      RaycastResult ui;
      RaycastHit hit;
      // The panel hit and the collider hit are asked for separately, so one ray may print both,
      // one or neither.
      if (ray->tryGetCurrentUIRaycastResult(ui))
        out << ", over " << ui.gameObject->path() << " at " << text(ui.screenPosition);
      if (ray->tryGetCurrent3DRaycastHit(hit))
        out << ", hits " << hit.collider->object().path() << " at " << text(hit.point);
      if (auto* cursor = o->getComponent<uikit::RayHitPoint>(); cursor && cursor->UIPoint) {
        if (cursor->UIPoint->activeSelf())
          out << ", cursor " << text(cursor->UIPoint->transform().position());
        else
          out << ", no cursor";
      }
      // With two points, index 1 is the far end of the ray. A line with another number of points
      // is left out.
      if (auto* line = o->getComponent<LineRenderer>(); line && line->enabled() && line->positionCount() == 2)
        out << ", line to " << text(line->getPosition(1));
      if (ray->isSelectActive()) out << ", selecting";
    }
    out << "\n";
  }
  out << "any ray over a panel: " << (XRUIHoverState::AnyInteractorHoverUI() ? "True" : "False") << "\n";
}

void showInput(std::ostream& out) {
  for (const auto& device : InputSystem::devices()) {
    out << device->displayName() << " (" << device->description().interfaceName << "):";
    for (const auto& control : device->allControls()) {
      out << " " << control->name() << "=";
      // Two-axis controls print as a pair and other kinds are read as one number, where the `g`
      // format drops trailing zeros: 1 for a pressed button, 0.25 for a part-pulled trigger.
      if (control->kind() == InputControlKind::Vector2)
        out << text(control->readVector2());
      else
        out << fmt::format("{:g}", control->readFloat());
    }
    out << "\n";
  }
}

}  // namespace

// Has to run before the commands can be typed. The usage part of each help text is padded by hand
// to 37 characters so that the descriptions line up; keep to that when adding one.
void PointingConsole::registerCommands() {
  ConsoleCommands::add("point",
                       "point INTERACTOR OBJECT-PATH         aim a ray (head, left, right, lefthand, righthand) at the "
                       "centre of a panel element or a screen object",
                       point);
  ConsoleCommands::add("click", "click INTERACTOR                     select and release through that ray (presses the button it points at)",
                       click);
  ConsoleCommands::add("select", "select INTERACTOR down|up            hold or release a ray's select", selectRay);
  ConsoleCommands::add("pinch", "pinch left|right on|off [STRENGTH]   a tracked hand's pinch (strength 0..1, default 1)",
                       pinch);
  ConsoleCommands::add("hold", "hold KEY-CODE|BUTTON-NAME on|off     hold a key (330: first joystick button) or virtual button (Cancel)",
                       hold);
  ConsoleCommands::add("hideline", "hideline on|off                      hide the controllers' and the head's models and rays",
                       hideLine);
  ConsoleCommands::addShowTopic("pointing", showPointing);
  ConsoleCommands::addShowTopic("input", showInput);
}
