/*
 * Adds the panels command family and five show topics to the operator console. The family's
 * handler matches the second word and the number of words to one action and hands it to the
 * component in charge, while the topic functions read the current state and print it. Button
 * events arrive separately through notePanelsButtonEvent, which keeps the latest twelve for the
 * buttons topic. Calling addPanelsConsole registers everything and empties that list, so events
 * noted before it are not shown.
 */
#include "app/PanelsConsole.h"

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/ConsoleCommands.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/panels/CanvasGroup.h"
#include "engine/panels/Image.h"
#include "engine/panels/Text.h"
#include "engine/PrintableText.h"
#include "engine/tween/Tween.h"
#include "interface/controls/InputMgr.h"
#include "interface/feedback/ErrorDisplay.h"
#include "interface/feedback/LogView.h"
#include "interface/feedback/Toast.h"
#include "interface/feedback/iDebug.h"
#include "interface/hands/RayPoseAnima.h"
#include "interface/loose/BulletScreen.h"
#include "interface/panelkit/EditMenu_UI.h"
#include "interface/panelkit/TextTip_C.h"
#include "interface/panelkit/ThemeApplier.h"

namespace SceneParts {

namespace {

// Serves as the family's part of the help command and as the usage message. It has no final line
// break because both places add one.
constexpr const char* kHelp =
    "panels page N                 show tab page N of the menu\n"
    "panels tip TEXT [COLOUR]      a coloured tip for 3 s (COLOUR: red, green, ... ; default white)\n"
    "panels tip-plain TEXT         a plain tip for 3 s\n"
    "panels dialog TITLE TEXT [cancel]  the dialog, with a cancel button when asked; its buttons are\n"
    "                              Panels/Tips/TextTip/Window/Confirm and .../Cancel (use `press`)\n"
    "panels log info|warning|error TEXT  a row of the log console\n"
    "panels toast TEXT             a notice on the toast panel\n"
    "panels comment TEXT           a comment across the comment board\n"
    "panels theme                  colour the tagged panel elements with the theme\n"
    "show buttons | materials | tweens | errors | panels";

std::deque<std::string>& buttonEvents() {
  static std::deque<std::string> events;
  return events;
}

// A name's position is its DebugColor value, so the order here must follow that enum: red, at
// index 17, becomes the colour with value 17.
constexpr const char* kColourNames[] = {"aqua",   "black", "blue",    "brown", "cyan",   "darkblue", "fuchsia", "green",
                                        "grey",   "lightblue", "lime", "magenta", "maroon", "navy",   "olive",   "orange",
                                        "purple", "red",   "silver",  "teal",  "white",  "yellow"};

// The match is exact and in lower case; with no match the caller's colour stays as it was. The
// bound 22 is the length of the table and has to change with it.
bool colourByName(const std::string& name, DebugColor& colour) {
  for (int i = 0; i < 22; ++i)
    if (name == kColourNames[i]) {
      colour = static_cast<DebugColor>(i);
      return true;
    }
  return false;
}

// Joins the words from index first on with single spaces: panels toast a b with first 2 gives a b.
// The result is empty when first is past the end.
std::string joinFrom(const std::vector<std::string>& words, std::size_t first) {
  std::string text;
  for (std::size_t i = first; i < words.size(); ++i) text += (i > first ? " " : "") + words[i];
  return text;
}

// Word 0 is the family's own name. The word count is part of each action's condition, so a known
// action with too few or too many words falls through to the usage message at the end, as does
// panels alone.
bool run(const std::vector<std::string>& w, std::ostream& out, std::ostream& err) {
  engine::Scene& scene = engine::Engine::current().scene();
  const std::string what = w.size() > 1 ? w[1] : "";
  const auto usage = [&] {
    err << "usage:\n" << kHelp << "\n";
    return false;
  };
  if (what == "page" && w.size() == 3) {
    auto* menu = scene.findComponent<EditMenu_UI>(true);
    // Stays -1 when the word is not a number or does not fit an int, and the range check below
    // then refuses it.
    int page = -1;
    try {
      page = std::stoi(w[2]);
    } catch (const std::exception&) {
    }
    // A menu with three pages accepts 0 to 2. A missing menu gives the same message as a bad page
    // number.
    if (!menu || page < 0 || page >= static_cast<int>(menu->PanelObj.size())) {
      err << "panels: no page " << engine::printable(w[2]) << "\n";
      return false;
    }
    menu->SetShowPanel(page);
    out << "page " << page << " shown\n";
    return true;
  }
  TextTip_C* tips = TextTip_C::Ins();
  // Checked once for the three actions that use the tip controller, so their branches below can
  // use the pointer directly. It comes before their word counts: without a controller, this
  // message appears even for a malformed tip command.
  if ((what == "tip" || what == "tip-plain" || what == "dialog") && !tips) {
    err << "panels: no tip controller\n";
    return false;
  }
  if (what == "tip" && (w.size() == 3 || w.size() == 4)) {
    DebugColor colour = DebugColor::white;
    // The colour is resolved before anything is shown, so an unknown name leaves the tips as they
    // were. Without a fourth word the colour stays white.
    if (w.size() == 4 && !colourByName(w[3], colour)) {
      err << "panels: no colour " << engine::printable(w[3]) << "\n";
      return false;
    }
    tips->ShowTip(w[2], colour);
    out << "tip shown\n";
    return true;
  }
  if (what == "tip-plain" && w.size() == 3) {
    tips->ShowTipInGame(w[2]);
    out << "tip shown\n";
    return true;
  }
  if (what == "dialog" && (w.size() == 4 || (w.size() == 5 && w[4] == "cancel"))) {
    // Stays empty unless the fifth word asks for it; the empty function tells ShowWindow that no
    // cancel action is wanted.
    std::function<void()> cancel;
    if (w.size() == 5) cancel = [] { engine::Log::info("[Panels] dialog cancelled"); };
    tips->ShowWindow(w[2], w[3], [] { engine::Log::info("[Panels] dialog confirmed"); }, cancel);
    out << "dialog shown\n";
    return true;
  }
  if (what == "log" && w.size() >= 4) {
    const engine::LogType kind = w[2] == "error" ? engine::LogType::Error
                                 : w[2] == "warning" ? engine::LogType::Warning
                                                     : engine::LogType::Info;
    // The choice above turns every unknown word into Info, so the word is checked here before a
    // row is pushed. Otherwise panels log debug x would appear as an info row.
    if (w[2] != "info" && w[2] != "warning" && w[2] != "error") return usage();
    LogView::Push(joinFrom(w, 3), "", kind);
    out << "log row queued\n";
    return true;
  }
  if (what == "toast" && w.size() >= 3) {
    Toast::Show(joinFrom(w, 2));
    out << "notice queued\n";
    return true;
  }
  if (what == "comment" && w.size() >= 3) {
    BulletScreen* board = BulletScreen::Single();
    if (!board) {
      err << "panels: no comment board\n";
      return false;
    }
    board->PushComments(joinFrom(w, 2));
    out << "comment queued\n";
    return true;
  }
  if (what == "theme" && w.size() == 2) {
    auto* theme = scene.findComponent<ThemeApplier>(true);
    if (!theme) {
      err << "panels: no theme\n";
      return false;
    }
    // Colouring happens within this output statement; the value Apply returns is the number
    // printed.
    out << theme->Apply() << " elements coloured\n";
    return true;
  }
  return usage();
}

// Prints the state stored in the dispatcher for both hands, then the noted events, oldest first.
void showButtons(std::ostream& out) {
  InputMgr* input = InputMgr::Instance();
  if (!input) {
    out << "no button dispatcher\n";
    return;
  }
  out << fmt::format("devices: left {}, right {}\n", input->deviceValid(XrNode::LeftHand) ? "valid" : "invalid",
                     input->deviceValid(XrNode::RightHand) ? "valid" : "invalid");
  static constexpr std::pair<XrFeature, const char*> kUsages[] = {
      {XrFeature::Trigger, "trigger"},         {XrFeature::Grip, "grip"},       {XrFeature::PrimaryButton, "primary"},
      {XrFeature::SecondaryButton, "secondary"}, {XrFeature::Primary2DAxisClick, "stick"}, {XrFeature::MenuButton, "menu"}};
  for (XrNode node : {XrNode::LeftHand, XrNode::RightHand}) {
    out << (node == XrNode::LeftHand ? "left:" : "right:");
    for (const auto& [usage, name] : kUsages) {
      const auto pressed = input->storedPressed(node, usage);
      // A dash means that no state is stored for this button, which is kept apart from a button
      // known to be up.
      out << " " << name << "=" << (pressed ? (*pressed ? "pressed" : "up") : "-");
    }
    out << "\n";
  }
  out << "recent events:";
  for (const auto& e : buttonEvents()) out << " " << e;
  out << "\n";
}

void showMaterials(std::ostream& out) {
  engine::Scene& scene = engine::Engine::current().scene();
  for (auto* anima : scene.findComponents<RayPoseAnima>(true)) {
    out << anima->object().path() << ": RayValid " << (anima->RayValid() ? "True" : "False");
    // The model reference may be empty; then only the ray's validity is printed for this object.
    if (auto* model = anima->model.get())
      out << fmt::format(", {} {}, blend shape 0 = {}", model->object().name(),
                         model->object().activeSelf() ? "shown" : "hidden", model->getBlendShapeWeight(0));
    out << "\n";
  }
  for (auto* renderer : scene.findComponents<engine::Renderer>(true)) {
    // Keeps the list to renderers with a material of their own; the others are passed over.
    if (!renderer->hasOwnMaterial()) continue;
    out << renderer->object().path() << " [" << renderer->material().name << "]\n";
    out << renderer->material().describe();
  }
}

void showTweens(std::ostream& out) {
  // Taken once, so the count in the heading and the rows below come from the same list. A tween
  // whose target has no name is shown with a dash.
  const auto active = engine::Tweens::active();
  out << active.size() << " tween(s) running\n";
  for (const auto& t : active)
    out << fmt::format("{} {}: {:.2f} of {:.2f} s\n", t.kind(), t.state()->targetName.empty() ? "-" : t.state()->targetName,
                       t.elapsed(), t.duration());
}

void showErrors(std::ostream& out) {
  const ErrorDisplay* display = ErrorDisplay::Instance();
  // The counts and overlay lines are static and can be printed without an instance; only the file
  // path needs one.
  out << "outLog.txt: " << (display ? display->outpath().string() : "(no error display)") << ", "
      << ErrorDisplay::mWriteTxt().size() << " pending, " << ErrorDisplay::droppedCount() << " dropped\n";
  out << "overlay (" << ErrorDisplay::mLines().size() << " lines):\n";
  for (const auto& line : ErrorDisplay::mLines()) out << "  " << line << "\n";
}

// Each block is printed only if its object or component is found, so a scene with just some of the
// panels still shows those it has. Objects are found by fixed paths, and renaming one in the scene
// needs the same change here.
void showPanels(std::ostream& out) {
  engine::Scene& scene = engine::Engine::current().scene();
  if (auto* menu = scene.findComponent<EditMenu_UI>(true)) {
    const auto* group = menu->canvasGroup.get();
    // Stays -1 when no page is active; if several are, the one with the highest index is reported.
    int page = -1;
    for (std::size_t i = 0; i < menu->PanelObj.size(); ++i)
      if (menu->PanelObj[i] && menu->PanelObj[i]->activeSelf()) page = static_cast<int>(i);
    // Without a canvas group the menu is reported with alpha 0 and a hidden body.
    out << fmt::format("menu: hover {}, alpha {:.3f}, body {}, small button {}, page {}\n", menu->Ishover() ? "True" : "False",
                       group ? group->alpha() : 0.0f, group && group->object().activeSelf() ? "shown" : "hidden",
                       menu->scaleButton && menu->scaleButton->activeSelf() ? "shown" : "hidden", page);
  }
  if (engine::SceneObject* tips = scene.find("Panels/Tips/TextTip/Tips"))
    for (const engine::Transform* t : tips->transform().children())
      if (t->object().activeSelf())
        if (const auto* text = t->object().getComponentInChildren<engine::Text>()) out << "tip: " << text->text() << "\n";
  // The dialog is reported only while its window is active. Its Title, Content and Cancel children
  // are then read by path, the first two through their Text component.
  if (engine::SceneObject* window = scene.find("Panels/Tips/TextTip/Window"); window && window->activeSelf()) {
    const auto* title = scene.find("Panels/Tips/TextTip/Window/Title")->getComponent<engine::Text>();
    const auto* content = scene.find("Panels/Tips/TextTip/Window/Content")->getComponent<engine::Text>();
    const bool cancel = scene.find("Panels/Tips/TextTip/Window/Cancel")->activeSelf();
    out << "dialog: " << title->text() << " / " << content->text() << (cancel ? " [confirm] [cancel]\n" : " [confirm]\n");
  }
  if (engine::SceneObject* blink = scene.find("Panels/Blink"))
    out << fmt::format("blink alpha {:.3f}\n", blink->getComponent<engine::Image>()->color().a);
  if (engine::SceneObject* content = scene.find("Panels/LogView/Content")) {
    out << "log console:";
    for (const engine::Transform* t : content->transform().children())
      if (t->object().activeSelf()) out << " [" << t->object().getComponent<engine::Text>()->text() << "]";
    out << "\n";
  }
  // The notice's text is read from the panel's first child, so that child has to stay first and
  // keep its Text component.
  if (engine::SceneObject* toast = scene.find("Panels/ToastPanel"))
    out << "toast: " << (toast->activeSelf() ? toast->transform().child(0)->object().getComponent<engine::Text>()->text() : "(hidden)")
        << ", " << Toast::queued() << " queued\n";
  if (BulletScreen* board = BulletScreen::Single()) {
    out << fmt::format("comment board: {} lines, {} waiting, on the board:", board->linePositions().size(), board->waitingCount());
    // Entries can be empty references, which are skipped.
    for (const auto& c : board->comments())
      if (c) out << " [" << c->getComponentInChildren<engine::Text>(true)->text() << "]";
    out << "\n";
  }
}

}  // namespace

void notePanelsButtonEvent(const std::string& name) {
  // The new event goes to the back and the list is then trimmed from the front, so a thirteenth
  // event drops the oldest.
  auto& events = buttonEvents();
  events.push_back(name);
  while (events.size() > 12) events.pop_front();
}

void addPanelsConsole() {
  // The list outlives a scene, so it is emptied here to keep an earlier scene's events out of the
  // next one's output. The registrations below replace earlier ones of the same name, which lets
  // this function run again for each scene built.
  buttonEvents().clear();
  ConsoleCommands::add("panels", kHelp, run);
  ConsoleCommands::addShowTopic("buttons", showButtons);
  ConsoleCommands::addShowTopic("materials", showMaterials);
  ConsoleCommands::addShowTopic("tweens", showTweens);
  ConsoleCommands::addShowTopic("errors", showErrors);
  ConsoleCommands::addShowTopic("panels", showPanels);
}

}  // namespace SceneParts
