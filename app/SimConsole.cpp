/*
 * Turns operator text into changes of the simulated headset and camera, and prints their state.
 * run() wraps the words in a Command and picks a handler by the second word; the handler checks
 * its arguments, writes to the simulator and echoes the changed part through a describe function,
 * which `show sim` uses too. Start-up settings take the same road: readSettings() collects
 * KEY=VALUE pairs, then applySettings() turns them into command words for run(), apart from the
 * clock and speech settings. The state lives in the backends, so nothing is kept here between
 * commands.
 */
#include "app/SimConsole.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

#include <fmt/format.h>

#include "app/ConsoleCommands.h"
#include "app/VoiceConsole.h"
#include "engine/PrintableText.h"
#include "engine/ReadableFile.h"
#include "platform/CameraBackend.h"
#include "platform/HeadsetBackend.h"
#include "platform/SimulatedCamera.h"
#include "platform/SimulatedHeadset.h"

namespace {

// Seconds per frame for clock=frames: applySettings() hands this out as the frame delta, while
// clock=real hands out 0.
constexpr double kFramesDelta = 1.0 / 60.0;
// The camera's rate when it is switched back on.
constexpr double kCameraRate = 30.0;

// The forms are spelled out by hand here and again in the handlers' usage strings, so a new word
// has to be added in both places, and in the tables below where it comes from one.
const char* kHelp =
    "sim input hands|controller|head | sim focus on|off | sim controller left|right on|off\n"
    "sim button left|right primary|secondary|menu|stick|A|B|X|Y on|off|auto\n"
    "sim trigger|grip left|right VALUE|auto | sim stick left|right X Y|auto\n"
    "sim hand left|right on|off | joints N | active 0|1 | scale X | sim pinch left|right STRENGTH|auto\n"
    "sim aim left|right computed|valid|index|middle|ring|little|touched on|off | flags N | auto\n"
    "sim trackers N | sim tracker SERIAL|ID on|off\n"
    "sim body lost [SECONDS] | back | unsupported | supported | state valid|invalid|limited [MESSAGE] | start ok|fail [CODE]\n"
    "sim camera on|off | sim fail NAME [TIMES|always]\n"
    "                                   steer the simulated headset; `show sim` prints its state\n";

// A word the operator types and the value it stands for. The value is 64 bits wide to hold both
// the aim flags and the enum codes, which body() casts back to their enum types.
struct Named {
  const char* name;
  std::uint64_t value;
};

// aim() ORs these values into the status word or masks them out of it, so an entry here has to be
// a bit mask and not a running number.
constexpr Named kAimFlags[] = {
    {"computed", hxr::AimComputed}, {"valid", hxr::AimRayValid},      {"index", hxr::AimIndexPinching},
    {"middle", hxr::AimMiddlePinching}, {"ring", hxr::AimRingPinching}, {"little", hxr::AimLittlePinching},
    {"touched", hxr::AimRayTouched},
};

constexpr Named kStates[] = {{"invalid", hxr::BT_INVALID}, {"valid", hxr::BT_VALID}, {"limited", hxr::BT_LIMITED}};

// The first entry doubles as the default: `sim body state` without a message word takes
// kMessages[0], so "unknown" has to stay in front.
constexpr Named kMessages[] = {
    {"unknown", hxr::BT_MESSAGE_UNKNOWN},
    {"not-calibrated", hxr::BT_MESSAGE_TRACKER_NOT_CALIBRATED},
    {"not-enough", hxr::BT_MESSAGE_TRACKER_NUM_NOT_ENOUGH},
    {"not-satisfied", hxr::BT_MESSAGE_TRACKER_STATE_NOT_SATISFIED},
    {"invisible", hxr::BT_MESSAGE_TRACKER_PERSISTENT_INVISIBILITY},
    {"data-error", hxr::BT_MESSAGE_DATA_ERROR},
    {"user-change", hxr::BT_MESSAGE_USER_CHANGE},
    {"pose-error", hxr::BT_MESSAGE_TRACKING_POSE_ERROR},
};

constexpr const char* kBodyCalls[] = {"GetBodyTrackingSupported", "StartBodyTracking", "StopBodyTracking",
                                      "GetBodyTrackingState", "StartMotionTrackerCalibApp"};

// Exact, case-sensitive match. Returns null for a word outside the table, which callers must test;
// the empty word that Command::at() gives for a missing argument matches no entry either.
template <std::size_t N>
const Named* lookup(const Named (&table)[N], const std::string& word) {
  for (const Named& entry : table)
    if (word == entry.name) return &entry;
  return nullptr;
}

// The reverse of lookup(), for the read-outs. A value outside the table gives "?" and not null, so
// the result can go straight into fmt::format.
template <std::size_t N>
const char* nameOf(const Named (&table)[N], std::uint64_t value) {
  for (const Named& entry : table)
    if (entry.value == value) return entry.name;
  return "?";
}

// Joins the names for a usage line, such as "invalid|valid|limited" from kStates, so that text
// follows the table.
template <std::size_t N>
std::string choices(const Named (&table)[N]) {
  std::string text;
  for (const Named& entry : table) {
    if (!text.empty()) text += '|';
    text += entry.name;
  }
  return text;
}

// The number has to take up the whole word: "0.5" passes, "0.5x" and an empty word don't.
// std::from_chars also reads "inf" and "nan", so isfinite keeps them out; a nan would slip through
// the range comparisons in Command::number().
bool toDouble(const std::string& word, double& value) {
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// std::from_chars knows no "0x" prefix, so base 16 steps over it first: "0x1F" is read from "1F"
// and gives 31. A bare "0x" isn't stepped over and fails because parsing stops at the x. A number
// too large for long long fails through ec.
bool toInt(const std::string& word, long long& value, int base = 10) {
  const char* begin = word.data();
  const char* end = begin + word.size();
  if (base == 16 && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) begin += 2;
  const auto [ptr, ec] = std::from_chars(begin, end, value, base);
  return ec == std::errc() && ptr == end && begin != end;
}

// Also drops the carriage return that std::getline leaves on lines ending in CRLF. Blank text
// returns early, as it has no first character to cut from.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

const char* onOff(bool on) { return on ? "on" : "off"; }

const char* sideName(int side) { return side == 0 ? "left" : "right"; }

const char* inputName(hxr::ActiveInputDevice input) {
  switch (input) {
    case hxr::ActiveInputDevice::HeadActive: return "head";
    case hxr::ActiveInputDevice::ControllerActive: return "controller";
    case hxr::ActiveInputDevice::HandTrackingActive: return "hands";
  }
  return "?";
}

// The words of one command as the handlers see them, with the error sink of the whole command.
class Command {
 public:
  // Keeps references, not copies: the words and the error stream must outlive the Command, as they
  // do within one run() call. Word 0 is `sim` and word 1 the subcommand, so arguments start at
  // index 2.
  Command(const std::vector<std::string>& words, std::ostream& err) : words_(words), err_(err) {}

  std::size_t size() const { return words_.size(); }
  // Unchecked, so the size has to be tested first; at() gives an empty string past the end
  // instead.
  const std::string& operator[](std::size_t i) const { return words_[i]; }
  bool has(std::size_t i) const { return i < words_.size(); }
  std::string at(std::size_t i) const { return has(i) ? words_[i] : std::string(); }
  // The word as an error message may show it.
  std::string quoted(std::size_t i) const { return engine::printable(at(i)); }

  // Returns false so that a handler can report and leave in one statement. Adds the "sim: "
  // prefix, which applySettings() strips again, and the line end.
  bool fail(const std::string& message) {
    err_ << "sim: " << message << "\n";
    return false;
  }
  bool usage(const std::string& form) { return fail("usage: sim " + form); }
  // n counts all words including `sim`, so `sim focus on` has 3. The comma expression prints the
  // usage and then yields false.
  bool count(std::size_t n, const std::string& form) { return size() == n || (usage(form), false); }

  // Writes the index used by the simulator's per-side arrays, 0 for left and 1 for right, and
  // leaves it alone on a bad word. Through at(), a missing word fails like a wrong one.
  bool side(std::size_t i, int& side) {
    if (at(i) == "left") side = 0;
    else if (at(i) == "right") side = 1;
    else return fail(fmt::format("'{}' is not left or right", quoted(i)));
    return true;
  }
  bool onOff(std::size_t i, bool& on) {
    if (at(i) == "on") on = true;
    else if (at(i) == "off") on = false;
    else return fail(fmt::format("'{}' is not on or off", quoted(i)));
    return true;
  }
  // Both bounds are allowed. On a range error the value has already been overwritten, so it is to
  // be used only after a true result.
  bool number(std::size_t i, double& value, double low, double high) {
    if (!toDouble(at(i), value) || value < low || value > high)
      return fail(fmt::format("'{}' is not a number from {} to {}", quoted(i), low, high));
    return true;
  }
  bool integer(std::size_t i, long long& value, long long low, long long high, int base = 10) {
    if (!toInt(at(i), value, base) || value < low || value > high)
      return fail(fmt::format("'{}' is not a whole number from {} to {}", quoted(i), low, high));
    return true;
  }

 private:
  const std::vector<std::string>& words_;
  std::ostream& err_;
};

// Asks for the current backend at each call and gives null when it is of another kind, so callers
// have to test the result.
SimulatedHeadset* headset() { return dynamic_cast<SimulatedHeadset*>(&HeadsetBackend::current()); }
SimulatedCamera* camera() { return dynamic_cast<SimulatedCamera*>(&CameraBackend::current()); }

// ---- what `show sim` and each command print

void describeInput(const SimulatedHeadset& sim, std::ostream& out) {
  out << "sim input: " << inputName(sim.activeInput) << ", focus " << onOff(sim.focus) << "\n";
}

void describeControllers(const SimulatedHeadset& sim, std::ostream& out) {
  // Indexed by the numeric value of XrFeature, as featureOverrides is, so the names must stay in
  // the enum's order.
  static constexpr const char* kFeatureNames[] = {"stick-axis", "stick", "grip", "trigger", "primary", "secondary", "menu"};
  for (int side = 0; side < 2; ++side) {
    out << "sim controller " << sideName(side) << ": " << onOff(sim.controllerConnected[side]);
    std::string held;
    for (std::size_t f = 0; f < 7; ++f) {
      const auto& value = sim.featureOverrides[side][f];
      // An empty optional means the operator isn't holding this feature; with none held, the line
      // ends in "moving".
      if (!value) continue;
      const auto feature = static_cast<XrFeature>(f);
      held += held.empty() ? "" : ", ";
      // Which part of the value counts depends on the feature: x and y for the stick axis, x alone
      // for grip and trigger, the pressed flag for the buttons. With the trigger at 0.5 and
      // primary on, the line ends in ", held: trigger 0.5, primary on".
      if (feature == XrFeature::Primary2DAxis) held += fmt::format("{} {} {}", kFeatureNames[f], value->x, value->y);
      else if (feature == XrFeature::Grip || feature == XrFeature::Trigger) held += fmt::format("{} {}", kFeatureNames[f], value->x);
      else held += fmt::format("{} {}", kFeatureNames[f], onOff(value->pressed));
    }
    out << (held.empty() ? ", moving" : ", held: " + held) << "\n";
  }
}

void describeHands(const SimulatedHeadset& sim, std::ostream& out) {
  for (int side = 0; side < 2; ++side) {
    const SimulatedHeadset::HandScript& hand = sim.hands[side];
    // aimAt() gives the aim in force, while sim.aims holds the operator's overrides; where an
    // override is empty, the printed value is marked "(auto)".
    const hxr::HandAimState aim = sim.aimAt(side);
    out << fmt::format("sim hand {}: {}, joints {}, active {}, scale {}; aim flags 0x{:x}{}, pinch {}{}\n",
                       sideName(side), onOff(hand.succeeds), hand.jointCount, hand.isActive, hand.scale,
                       aim.aimStatus, sim.aims[side].status ? "" : " (auto)", aim.touchStrengthRay,
                       sim.aims[side].strength ? "" : " (auto)");
  }
}

void describeTrackers(const SimulatedHeadset& sim, std::ostream& out) {
  out << "sim trackers: " << sim.trackers.size();
  for (std::size_t i = 0; i < sim.trackers.size(); ++i)
    out << (i == 0 ? " (" : ", ") << sim.trackers[i].sn << " " << sim.trackers[i].id << " "
        << (sim.trackers[i].connectState == 1 ? "on" : "off");
  out << (sim.trackers.empty() ? "" : ")") << "\n";
}

void describeBody(const SimulatedHeadset& sim, std::ostream& out) {
  std::string data = "arriving";
  if (sim.bodyDataLost()) {
    // An infinite end time has no remainder to print. Otherwise the remainder is measured on the
    // simulator's clock: lost until 12.5 with the clock at 10 prints "lost for 2.50 s more".
    data = std::isinf(sim.bodyDataLostUntil())
               ? "lost until back"
               : fmt::format("lost for {:.2f} s more", sim.bodyDataLostUntil() - sim.displaySeconds());
  }
  out << fmt::format("sim body: {}, {}, state {} {}, start {}, data {}\n",
                     sim.bodyTrackingSupportedFlag ? "supported" : "unsupported",
                     sim.bodyTrackingRunning() ? "running" : "stopped", nameOf(kStates, sim.bodyStatus.stateCode),
                     nameOf(kMessages, sim.bodyStatus.message),
                     sim.startBodyTrackingResult == 0 ? std::string("ok") : fmt::format("fails {}", sim.startBodyTrackingResult),
                     data);
  out << "sim body calls:";
  for (const char* call : kBodyCalls) out << " " << call << " " << sim.callTotal(call);
  out << "\n";
}

void describeCamera(std::ostream& out) {
  SimulatedCamera* cam = camera();
  if (!cam) {
    out << "sim camera: not simulated\n";
    return;
  }
  // Shown as on when both halves of `sim camera on` hold: opening succeeds and the rate is above
  // 0.
  const bool on = cam->openResult() && cam->frameRate() > 0;
  out << fmt::format("sim camera: {}, {} frames/s, {}, {}, {} frames delivered\n", onOff(on), cam->frameRate(),
                     cam->isOpen() ? "open" : "closed", cam->isDelivering() ? "delivering" : "not delivering",
                     cam->framesDelivered());
}

void describeFailures(const SimulatedHeadset& sim, std::ostream& out) {
  out << "sim fail:";
  if (sim.pendingFailures().empty()) out << " none";
  for (const auto& [call, times] : sim.pendingFailures()) {
    // The largest int is what failCommand() passes for "always"; typed counts stop at 1000000, so
    // none of them can be taken for it.
    if (times == std::numeric_limits<int>::max()) out << " " << call << " always";
    else out << " " << call << " " << times;
  }
  out << "\n";
}

void describeClock(const SimulatedHeadset& sim, std::ostream& out) {
  out << fmt::format("sim clock: start {} s, now {:.3f} s\n", sim.startSeconds(), sim.displaySeconds());
}

// ---- the commands

bool input(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  if (!c.count(2 + 1, "input hands|controller|head")) return false;
  if (c[2] == "hands") sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
  else if (c[2] == "controller") sim.activeInput = hxr::ActiveInputDevice::ControllerActive;
  else if (c[2] == "head") sim.activeInput = hxr::ActiveInputDevice::HeadActive;
  else return c.usage("input hands|controller|head");
  describeInput(sim, out);
  return true;
}

bool focus(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  bool on = false;
  // The checks run left to right and stop at the first failure, which has printed its own error,
  // so the handler returns false without adding one. The simulator is written to after they have
  // passed.
  if (!c.count(3, "focus on|off") || !c.onOff(2, on)) return false;
  sim.focus = on;
  describeInput(sim, out);
  return true;
}

bool controller(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  int side = 0;
  bool on = false;
  if (!c.count(4, "controller left|right on|off") || !c.side(2, side) || !c.onOff(3, on)) return false;
  sim.controllerConnected[side] = on;
  describeControllers(sim, out);
  return true;
}

bool button(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  const std::string form = "button left|right primary|secondary|menu|stick|A|B|X|Y on|off|auto";
  int side = 0;
  if (!c.count(5, form) || !c.side(2, side)) return false;
  const std::string& name = c[3];
  XrFeature feature;
  // A, X and primary are one feature, as are B, Y and secondary. The side word alone picks the
  // controller, so `left A` is accepted and means the left primary button.
  if (name == "primary" || name == "A" || name == "X") feature = XrFeature::PrimaryButton;
  else if (name == "secondary" || name == "B" || name == "Y") feature = XrFeature::SecondaryButton;
  else if (name == "menu") feature = XrFeature::MenuButton;
  else if (name == "stick") feature = XrFeature::Primary2DAxisClick;
  else return c.usage(form);
  // A reference to the optional inside the simulator: assigning a value holds the feature there,
  // and reset() on `auto` lets go of it.
  auto& held = sim.featureOverrides[side][static_cast<std::size_t>(feature)];
  if (c[4] == "auto") {
    held.reset();
  } else {
    bool on = false;
    if (!c.onOff(4, on)) return false;
    held = XrFeatureValue{0, 0, on};
  }
  describeControllers(sim, out);
  return true;
}

bool analog(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  // Serves both trigger and grip: run() sends either word here, and c[1] picks the feature and
  // heads the usage line.
  const std::string form = c[1] + " left|right VALUE|auto";
  int side = 0;
  if (!c.count(4, form) || !c.side(2, side)) return false;
  const XrFeature feature = c[1] == "trigger" ? XrFeature::Trigger : XrFeature::Grip;
  auto& held = sim.featureOverrides[side][static_cast<std::size_t>(feature)];
  if (c[3] == "auto") {
    held.reset();
  } else {
    double value = 0;
    if (!c.number(3, value, 0, 1)) return false;
    held = XrFeatureValue{static_cast<float>(value), 0, false};
  }
  describeControllers(sim, out);
  return true;
}

bool stick(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  int side = 0;
  // The exact length can't be checked yet, as `auto` takes one word and a position two. A wrong
  // side prints two lines, the error from side() and then the usage.
  if (c.size() < 4 || !c.side(2, side)) return c.usage("stick left|right X Y|auto");
  auto& held = sim.featureOverrides[side][static_cast<std::size_t>(XrFeature::Primary2DAxis)];
  if (c.size() == 4 && c[3] == "auto") {
    held.reset();
  } else {
    double x = 0, y = 0;
    if (!c.count(5, "stick left|right X Y|auto") || !c.number(3, x, -1, 1) || !c.number(4, y, -1, 1)) return false;
    held = XrFeatureValue{static_cast<float>(x), static_cast<float>(y), false};
  }
  describeControllers(sim, out);
  return true;
}

bool hand(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  const std::string form = "hand left|right on|off | joints N | active 0|1 | scale X";
  int side = 0;
  // The word after the side decides the length, so each branch checks the count itself: 4 words
  // for on and off, 5 for the others.
  if (c.size() < 4 || !c.side(2, side)) return c.usage(form);
  SimulatedHeadset::HandScript& script = sim.hands[side];
  const std::string& what = c[3];
  if (what == "on" || what == "off") {
    if (!c.count(4, form)) return false;
    script.succeeds = what == "on";
  } else if (what == "joints") {
    long long n = 0;
    if (!c.count(5, form) || !c.integer(4, n, 0, static_cast<long long>(SimulatedHeadset::kMaxHandJoints))) return false;
    // Both fields get the same number, so a hand set from here has a count that agrees with its
    // array length. The range check has already ruled out negative values.
    script.jointCount = static_cast<std::uint32_t>(n);
    script.jointArrayLength = static_cast<std::uint32_t>(n);
  } else if (what == "active") {
    long long n = 0;
    if (!c.count(5, form) || !c.integer(4, n, 0, 1)) return false;
    script.isActive = static_cast<std::uint32_t>(n);
  } else if (what == "scale") {
    double scale = 0;
    if (!c.count(5, form) || !c.number(4, scale, 0, 10)) return false;
    script.scale = static_cast<float>(scale);
  } else {
    return c.usage(form);
  }
  describeHands(sim, out);
  return true;
}

bool pinch(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  int side = 0;
  if (!c.count(4, "pinch left|right STRENGTH|auto") || !c.side(2, side)) return false;
  if (c[3] == "auto") {
    // Strength and flags are separate overrides: `auto` here leaves a status set by `sim aim` in
    // force, and `sim aim ... auto` leaves the strength.
    sim.aims[side].strength.reset();
  } else {
    double strength = 0;
    if (!c.number(3, strength, 0, 1)) return false;
    sim.aims[side].strength = static_cast<float>(strength);
  }
  describeHands(sim, out);
  return true;
}

bool aim(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  const std::string form = "aim left|right " + choices(kAimFlags) + " on|off | flags N | auto";
  int side = 0;
  if (c.size() < 4 || !c.side(2, side)) return c.usage(form);
  if (c[3] == "auto") {
    if (!c.count(4, form)) return false;
    sim.aims[side].status.reset();
  } else if (c[3] == "flags") {
    long long flags = 0;
    // A leading "0x" switches to base 16: `flags 0x10` stores 16 and `flags 10` stores 10. The
    // upper-case "0X10" is read as decimal and refused.
    if (!c.count(5, form) || !c.integer(4, flags, 0, 0xFFFF, c[4].starts_with("0x") ? 16 : 10)) return false;
    sim.aims[side].status = static_cast<std::uint64_t>(flags);
  } else if (const Named* flag = lookup(kAimFlags, c[3])) {
    bool on = false;
    if (!c.count(5, form) || !c.onOff(4, on)) return false;
    // One flag is changed within the whole status word, starting from the status in force. The
    // result is stored as an override, so the other flags freeze at their present values until
    // `auto`. With 0x3 in force, switching on a flag of value 0x4 stores 0x7, and switching off
    // one of value 0x1 stores 0x2.
    const std::uint64_t now = sim.aimAt(side).aimStatus;
    sim.aims[side].status = on ? (now | flag->value) : (now & ~flag->value);
  } else {
    return c.usage(form);
  }
  describeHands(sim, out);
  return true;
}

bool trackers(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  long long n = 0;
  if (!c.count(3, "trackers N") || !c.integer(2, n, 0, static_cast<long long>(SimulatedHeadset::kMaxTrackers)))
    return false;
  sim.changeTrackerCount(static_cast<int>(n));
  describeTrackers(sim, out);
  return true;
}

bool tracker(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  bool on = false;
  if (!c.count(4, "tracker SERIAL|ID on|off") || !c.onOff(3, on)) return false;
  long long id = 0;
  // The word may be a serial or an id, and the first device matching either way is taken. Without
  // the numeric test, a serial that is no number would leave id at 0 and could match a device with
  // id 0.
  const bool numeric = toInt(c[2], id);
  const auto it = std::find_if(sim.trackers.begin(), sim.trackers.end(), [&](const hxr::TrackerDevice& device) {
    return device.sn == c[2] || (numeric && device.id == id);
  });
  if (it == sim.trackers.end()) return c.fail(fmt::format("no tracker '{}' (see show sim)", c.quoted(2)));
  sim.setTrackerConnectState(it->id, on ? 1 : 0);
  describeTrackers(sim, out);
  return true;
}

bool body(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  const std::string form = "body lost [SECONDS] | back | unsupported | supported | state valid|invalid|limited "
                           "[MESSAGE] | start ok|fail [CODE]";
  // Uses at() because the length is still unchecked: a plain `sim body` gives an empty word,
  // matches no branch and ends at the usage line.
  const std::string what = c.at(2);
  if (what == "lost") {
    // Without a span the loss lasts until `sim body back`; with one, the seconds given set its
    // end.
    if (c.size() == 3) {
      sim.loseBodyData();
    } else {
      double seconds = 0;
      if (!c.count(4, form) || !c.number(3, seconds, 0, 1e9)) return false;
      sim.loseBodyData(seconds);
    }
  } else if (what == "back" || what == "unsupported" || what == "supported") {
    if (!c.count(3, form)) return false;
    if (what == "back") sim.restoreBodyData();
    else sim.bodyTrackingSupportedFlag = what == "supported";
  } else if (what == "state") {
    const Named* state = lookup(kStates, c.at(3));
    // Both lookups come before the length check, so at() covers a missing state and has() guards
    // c[4]. Leaving the message out sets it to "unknown" and doesn't keep the previous one.
    const Named* message = c.has(4) ? lookup(kMessages, c[4]) : &kMessages[0];
    if (c.size() < 4 || c.size() > 5 || !state) return c.usage("body state " + choices(kStates) + " [MESSAGE]");
    if (!message) return c.fail(fmt::format("'{}' is not a message: {}", c.quoted(4), choices(kMessages)));
    sim.bodyStatus = {static_cast<hxr::BodyTrackingStateCode>(state->value),
                      static_cast<hxr::BodyTrackingMessage>(message->value)};
  } else if (what == "start") {
    if (c.at(3) == "ok" && c.size() == 4) {
      sim.startBodyTrackingResult = 0;
    } else if (c.at(3) == "fail" && (c.size() == 4 || c.size() == 5)) {
      // A failure without a code returns 1. Code 0 is refused because it is what `start ok`
      // stores, and describeBody() would print it as "ok".
      long long code = 1;
      if (c.size() == 5 && (!c.integer(4, code, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) || code == 0))
        return c.fail("a failing start returns a code other than 0");
      sim.startBodyTrackingResult = static_cast<int>(code);
    } else {
      return c.usage("body start ok|fail [CODE]");
    }
  } else {
    return c.usage(form);
  }
  describeBody(sim, out);
  return true;
}

bool cameraCommand(Command& c, std::ostream& out) {
  bool on = false;
  if (!c.count(3, "camera on|off") || !c.onOff(2, on)) return false;
  SimulatedCamera* cam = camera();
  if (!cam) return c.fail("the camera is not simulated");
  // Off: no frames arrive and the next opens fail, as with a camera held by another application.
  cam->setOpenResult(on);
  // Switching on sets kCameraRate whatever the rate was before.
  cam->setFrameRate(on ? kCameraRate : 0.0);
  describeCamera(out);
  return true;
}

bool failCommand(SimulatedHeadset& sim, Command& c, std::ostream& out) {
  if (c.size() < 3 || c.size() > 4) return c.usage("fail NAME [TIMES|always]");
  // One failure when no count is given.
  long long times = 1;
  if (c.size() == 4) {
    if (c[3] == "always") times = std::numeric_limits<int>::max();
    else if (!c.integer(3, times, 0, 1000000)) return false;
  }
  const auto& names = SimulatedHeadset::kCallNames;
  // A name outside the simulator's own list is answered with the known names and isn't queued.
  if (std::find(names.begin(), names.end(), c[2]) == names.end()) {
    std::string known;
    for (std::string_view name : names) known += (known.empty() ? "" : ", ") + std::string(name);
    return c.fail(fmt::format("'{}' is not a vendor call of the simulated headset: {}", c.quoted(2), known));
  }
  sim.failCall(c[2], static_cast<int>(times));
  describeFailures(sim, out);
  return true;
}

}  // namespace

// On false, an error has been written to err. The headset is tested before the subcommand is
// looked at, so even `sim camera` needs a simulated headset. words[0] isn't examined, but has to
// be there because the subcommand is read from index 1.
bool SimConsole::run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  Command c(words, err);
  SimulatedHeadset* sim = headset();
  if (!sim) return c.fail("the headset is not simulated");
  const std::string what = c.at(1);
  if (what == "input") return input(*sim, c, out);
  if (what == "focus") return focus(*sim, c, out);
  if (what == "controller") return controller(*sim, c, out);
  if (what == "button") return button(*sim, c, out);
  if (what == "trigger" || what == "grip") return analog(*sim, c, out);
  if (what == "stick") return stick(*sim, c, out);
  if (what == "hand") return hand(*sim, c, out);
  if (what == "pinch") return pinch(*sim, c, out);
  if (what == "aim") return aim(*sim, c, out);
  if (what == "trackers") return trackers(*sim, c, out);
  if (what == "tracker") return tracker(*sim, c, out);
  if (what == "body") return body(*sim, c, out);
  if (what == "camera") return cameraCommand(c, out);
  if (what == "fail") return failCommand(*sim, c, out);
  return c.fail(what.empty() ? "what to change? (see help)" : fmt::format("unknown sim command '{}' (see help)", c.quoted(1)));
}

void SimConsole::describe(std::ostream& out) {
  SimulatedHeadset* sim = headset();
  // Here this is an answer and not an error. It ends the read-out before the camera, even if that
  // one is simulated.
  if (!sim) {
    out << "sim: the headset is not simulated\n";
    return;
  }
  describeClock(*sim, out);
  describeInput(*sim, out);
  describeControllers(*sim, out);
  describeHands(*sim, out);
  describeTrackers(*sim, out);
  describeBody(*sim, out);
  describeCamera(out);
  describeFailures(*sim, out);
}

void SimConsole::registerCommands() {
  ConsoleCommands::add("sim", kHelp, [](const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    return run(words, out, err);
  });
  ConsoleCommands::addShowTopic("sim", [](std::ostream& out) { describe(out); });
}

// Collects the settings without applying them. File lines come first and --sim options after, in
// the order given, so for a repeated key the option is applied last and wins. The first bad entry
// ends the reading with false; entries gathered by then stay in the list.
bool SimConsole::readSettings(const AppOptions& options, Settings& settings, std::ostream& err) {
  const auto add = [&](const std::string& text, const std::string& where) {
    // Splits at the first '=', so a value may contain one: "a=b=c" gives the key a and the value
    // "b=c". An empty value passes here and is left to the command to judge.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
      err << "sim: " << where << ": '" << engine::printable(text) << "' is not KEY=VALUE\n";
      return false;
    }
    settings.emplace_back(trimmed(text.substr(0, eq)), trimmed(text.substr(eq + 1)));
    return true;
  };
  if (!options.simFile.empty()) {
    std::istringstream in;
    try {
      in.str(engine::ReadableFile::contents(options.simFile));
    } catch (const std::exception& e) {
      err << "sim: cannot read " << engine::printable(options.simFile) << ": " << e.what() << "\n";
      return false;
    }
    std::string line;
    // Blank and comment lines are counted too, so the number in an error matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
      // A '#' cuts a file line wherever it stands, so a value in the file can't contain one; --sim
      // values aren't cut.
      if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      line = trimmed(line);
      if (line.empty()) continue;
      if (!add(line, fmt::format("{} line {}", engine::printable(options.simFile), number))) return false;
    }
  }
  for (const std::string& setting : options.sim)
    if (!add(setting, "--sim")) return false;
  return true;
}

// Goes over the list twice, clock settings first and then the commands. frameDelta keeps the
// caller's value unless a clock setting is given. A bad setting ends the work with false, and
// those applied before it stay in force.
bool SimConsole::applySettings(const Settings& settings, double& frameDelta, std::ostream& err) {
  SimulatedHeadset* sim = headset();
  // The clock first, so that a setting that reads it (a span of lost body data) starts at the
  // start time wherever that is given.
  for (const auto& [key, value] : settings) {
    // These two keys don't pass through run(), which makes this test for the commands, and sim is
    // dereferenced for start-time below.
    if ((key == "start-time" || key == "clock") && !sim) {
      err << "sim: " << key << "=" << engine::printable(value) << ": the headset is not simulated\n";
      return false;
    }
    if (key == "start-time") {
      double seconds = 0;
      if (!toDouble(value, seconds) || seconds < 0) {
        err << "sim: start-time=" << engine::printable(value) << ": not a number of seconds\n";
        return false;
      }
      sim->setStartSeconds(seconds);
    } else if (key == "clock") {
      if (value != "real" && value != "frames") {
        err << "sim: clock=" << engine::printable(value) << ": real or frames\n";
        return false;
      }
      frameDelta = value == "frames" ? kFramesDelta : 0.0;
    }
  }
  // Takes the handlers' read-outs and is not printed, so a setting that succeeds leaves no output
  // here.
  std::ostringstream quiet;
  for (const auto& [key, value] : settings) {
    if (key == "start-time" || key == "clock") continue;
    // Rebuilds a command line: the key is split at dots, the value at commas and blanks.
    // `stick.left=0.5,-1` becomes the words sim, stick, left, 0.5 and -1.
    std::vector<std::string> words{"sim"};
    std::string part;
    for (std::istringstream keys(key); std::getline(keys, part, '.');)
      if (!part.empty()) words.push_back(part);
    std::string spaced = value;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    for (std::istringstream values(spaced); values >> part;) words.push_back(part);
    // The speech stand-ins are set the same way, before the start-up initialisation and the
    // availability check that no console command comes early enough for.
    const bool voice = words.size() > 1 && (words[1] == "recognizer" || (words[1] == "say" && words.size() > 2 &&
                                                                           words[2] == "next-init"));
    // VoiceConsole::run() gets the words without `sim`, and next-init becomes an option:
    // `say.next-init=X` turns into say, --next-init and X. The index 1 is valid because the test
    // above asked for more than two words with say.
    if (voice) {
      words.erase(words.begin());
      if (words[0] == "say") words[1] = "--next-init";
    }
    std::ostringstream why;
    if (!(voice ? VoiceConsole::run(words, quiet, why) : run(words, quiet, why))) {
      // Cuts the "sim: " off the message, as this line already starts with one: focus=maybe gives
      // "sim: focus=maybe: 'maybe' is not on or off". A message from run() brings its own line
      // end, so none is added.
      err << "sim: " << engine::printable(key) << "=" << engine::printable(value) << ": " << why.str().substr(why.str().starts_with("sim: ") ? 5 : 0);
      return false;
    }
  }
  return true;
}
