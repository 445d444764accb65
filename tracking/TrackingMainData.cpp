#include "tracking/TrackingMainData.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace PoseText {

float ReadFloat(std::string_view piece) {
  while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
  while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
  float value = 0;
  const char* end = piece.data() + piece.size();
  const auto [ptr, ec] = std::from_chars(piece.data(), end, value, std::chars_format::general);
  // Out of range is still a number: it reads as the infinity or zero the text rounds to.
  if (piece.empty() || ptr != end || (ec != std::errc{} && ec != std::errc::result_out_of_range))
    throw std::invalid_argument("not a number: \"" + std::string(piece) + "\"");
  return value;
}

}  // namespace PoseText

namespace {

// Up to `N` pieces of a comma-separated text; how many there are in all.
template <std::size_t N>
std::size_t splitPieces(std::string_view text, std::string_view (&pieces)[N]) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (count < N) pieces[count] = piece;
    ++count;
    if (comma == std::string_view::npos) return count;
    start = comma + 1;
  }
}

void parsePosRot(const std::string& pos, const std::string& rot, engine::Vector3& position, engine::Quaternion& rotation) {
  std::string_view p[3];
  if (splitPieces(pos, p) >= 3)
    position = {PoseText::ReadFloat(p[0]), PoseText::ReadFloat(p[1]), PoseText::ReadFloat(p[2])};
  std::string_view r[4];
  if (splitPieces(rot, r) >= 4)
    rotation = {PoseText::ReadFloat(r[0]), PoseText::ReadFloat(r[1]), PoseText::ReadFloat(r[2]), PoseText::ReadFloat(r[3])};
}

void parseSix(const std::string& text, engine::Vector3& first, engine::Vector3& second) {
  std::string_view v[6];
  if (splitPieces(text, v) < 6) return;
  first = {PoseText::ReadFloat(v[0]), PoseText::ReadFloat(v[1]), PoseText::ReadFloat(v[2])};
  second = {PoseText::ReadFloat(v[3]), PoseText::ReadFloat(v[4]), PoseText::ReadFloat(v[5])};
}

// ---- reading a frame: the JSON reader's events fill the record directly, without a tree.

[[noreturn]] void wrongType(const std::string& key, const char* what) {
  throw std::invalid_argument("\"" + key + "\" is not " + what);
}

class FrameReader {
 public:
  explicit FrameReader(TrackingMainData& record) : record_(record) {}
  bool notAnObject() const { return notAnObject_; }

  // ---- events
  bool null() {
    if (stack_.empty()) return refuseRoot();
    if (inList()) appendNullEntry();
    return true;
  }
  bool boolean(bool v) {
    if (stack_.empty()) return refuseRoot();
    Field f = field();
    if (f.kind == Kind::Bool) *static_cast<bool*>(f.ptr) = v;
    else scalarInto(f, "a text or number");
    return true;
  }
  bool number_integer(json::number_integer_t v) {
    if (stack_.empty()) return refuseRoot();
    number(static_cast<double>(v), std::to_string(v), true, v);
    return true;
  }
  bool number_unsigned(json::number_unsigned_t v) {
    if (stack_.empty()) return refuseRoot();
    const bool fits = v <= static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max());
    number(static_cast<double>(v), std::to_string(v), fits, fits ? static_cast<std::int64_t>(v) : 0);
    return true;
  }
  bool number_float(json::number_float_t v, const std::string& text) {
    if (stack_.empty()) return refuseRoot();
    number(v, text, false, 0);
    return true;
  }
  bool string(std::string& v) {
    if (stack_.empty()) return refuseRoot();
    Field f = field();
    if (f.kind == Kind::Text) *static_cast<std::string*>(f.ptr) = std::move(v);
    else scalarInto(f, "a number or flag");
    return true;
  }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) {
    if (stack_.empty()) {
      if (started_) return true;
      started_ = true;
      stack_.push_back({Ctx::Root, &record_});
      return true;
    }
    if (top().ctx == Ctx::Skip) return push(Ctx::Skip, nullptr);
    if (inList()) return push(entryCtx(), appendEntry());
    Field f = field();
    if (f.kind == Kind::Group) return push(f.group, f.ptr);
    if (f.kind == Kind::Unknown) return push(Ctx::Skip, nullptr);
    wrongType(key_, f.kind == Kind::List ? "a list" : "a value");
  }
  bool key(std::string& k) {
    key_ = k;
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (stack_.empty()) return refuseRoot();
    if (top().ctx == Ctx::Skip || inList()) {
      if (inList()) throw std::invalid_argument("an entry of a list is not an object");
      return push(Ctx::Skip, nullptr);
    }
    Field f = field();
    if (f.kind == Kind::List) {
      clearList(f);
      return push(f.group, f.ptr);
    }
    if (f.kind == Kind::Unknown) return push(Ctx::Skip, nullptr);
    wrongType(key_, f.kind == Kind::Group ? "an object" : "a value");
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    throw std::runtime_error(e.what());
  }

 private:
  enum class Ctx {
    Root, App, Head, Controllers, Side, Hands, HandSide, HandJoints, HandJoint, Body, BodyJoints, BodyJoint,
    Motion, MotionJoints, MotionJoint, Skip
  };
  enum class Kind { Unknown, Text, Bool, Float, Int, Group, List };
  struct Field {
    Kind kind = Kind::Unknown;
    void* ptr = nullptr;
    Ctx group = Ctx::Skip;  // Group, List: the context of the member
  };
  struct Frame {
    Ctx ctx;
    void* target;
  };

  // A text that is JSON but no object: the reading stops, and there is no record.
  bool refuseRoot() {
    notAnObject_ = true;
    return false;
  }
  Frame& top() { return stack_.back(); }
  bool push(Ctx ctx, void* target) {
    stack_.push_back({ctx, target});
    return true;
  }
  bool inList() const {
    if (stack_.empty()) return false;
    const Ctx c = stack_.back().ctx;
    return c == Ctx::HandJoints || c == Ctx::BodyJoints || c == Ctx::MotionJoints;
  }
  Ctx entryCtx() {
    switch (top().ctx) {
      case Ctx::HandJoints: return Ctx::HandJoint;
      case Ctx::BodyJoints: return Ctx::BodyJoint;
      default: return Ctx::MotionJoint;
    }
  }
  void* appendEntry() {
    switch (top().ctx) {
      case Ctx::HandJoints: return &static_cast<std::vector<HandJoint>*>(top().target)->emplace_back();
      case Ctx::BodyJoints: return &static_cast<std::vector<Joint>*>(top().target)->emplace_back();
      default: return &static_cast<std::vector<MotionJoint>*>(top().target)->emplace_back();
    }
  }
  // A null entry of a list is an entry made as new.
  void appendNullEntry() { appendEntry(); }
  static void clearList(const Field& f) {
    switch (f.group) {
      case Ctx::HandJoints: static_cast<std::vector<HandJoint>*>(f.ptr)->clear(); break;
      case Ctx::BodyJoints: static_cast<std::vector<Joint>*>(f.ptr)->clear(); break;
      default: static_cast<std::vector<MotionJoint>*>(f.ptr)->clear(); break;
    }
  }

  void number(double value, const std::string& text, bool integral, std::int64_t integer) {
    Field f = field();
    switch (f.kind) {
      // The frame writes its times as numbers; a number is kept as its own text.
      case Kind::Text: *static_cast<std::string*>(f.ptr) = text; break;
      case Kind::Float: *static_cast<float*>(f.ptr) = static_cast<float>(value); break;
      case Kind::Int:
        // A decimal number is cut towards zero; one outside the 32-bit range is refused.
        if (!(std::fabs(value) < 2147483648.0)) throw std::invalid_argument("\"" + key_ + "\" is out of range");
        *static_cast<std::int32_t*>(f.ptr) = integral ? static_cast<std::int32_t>(integer) : static_cast<std::int32_t>(value);
        break;
      default: scalarInto(f, "a flag or text");
    }
  }
  // A scalar for a field of another kind: a group or list member, a flag or a text is refused;
  // an unknown member (or anything inside one) is skipped.
  void scalarInto(const Field& f, const char* expected) {
    if (stack_.empty() || top().ctx == Ctx::Skip) return;
    if (inList()) throw std::invalid_argument("an entry of a list is not an object");
    switch (f.kind) {
      case Kind::Unknown: return;
      case Kind::Group: wrongType(key_, "an object");
      case Kind::List: wrongType(key_, "a list");
      default: wrongType(key_, expected);
    }
  }

  static Field text(std::string& s) { return {Kind::Text, &s}; }
  static Field flag(bool& b) { return {Kind::Bool, &b}; }
  static Field real(float& v) { return {Kind::Float, &v}; }
  static Field whole(std::int32_t& v) { return {Kind::Int, &v}; }
  static Field group(Ctx c, void* p) { return {Kind::Group, p, c}; }
  static Field list(Ctx c, void* p) { return {Kind::List, p, c}; }

  // The member `key_` of the object being read.
  Field field() {
    if (stack_.empty()) return {};
    const std::string& k = key_;
    void* t = top().target;
    switch (top().ctx) {
      case Ctx::Root: {
        auto& r = *static_cast<TrackingMainData*>(t);
        if (k == "predictTime") return text(r.predictTime);
        if (k == "TrackerState") return text(r.TrackerState);
        if (k == "RGBcamera_Extrinsics") return text(r.RGBcamera_Extrinsics);
        if (k == "appState") return group(Ctx::App, &r.appState);
        if (k == "Head") return group(Ctx::Head, &r.Head);
        if (k == "Controller") return group(Ctx::Controllers, &r.Controller);
        if (k == "Hand") return group(Ctx::Hands, &r.Hand);
        if (k == "Body") return group(Ctx::Body, &r.Body);
        if (k == "Motion") return group(Ctx::Motion, &r.Motion);
        if (k == "timeStampNs") return text(r.timeStampNs);
        if (k == "Input") return whole(r.Input);
        return {};
      }
      case Ctx::App:
        if (k == "focus") return flag(static_cast<AppState*>(t)->focus);
        return {};
      case Ctx::Head: {
        auto& h = *static_cast<HeadData*>(t);
        if (k == "pos") return text(h.pos);
        if (k == "rot") return text(h.rot);
        if (k == "status") return whole(h.status);
        return {};
      }
      case Ctx::Controllers: {
        auto& c = *static_cast<::Controller*>(t);
        if (k == "left") return group(Ctx::Side, &c.left);
        if (k == "right") return group(Ctx::Side, &c.right);
        return {};
      }
      case Ctx::Side: {
        auto& c = *static_cast<LorR_Controller*>(t);
        if (k == "axisX") return real(c.axisX);
        if (k == "axisY") return real(c.axisY);
        if (k == "axisClick") return flag(c.axisClick);
        if (k == "grip") return real(c.grip);
        if (k == "trigger") return real(c.trigger);
        if (k == "primaryButton") return flag(c.primaryButton);
        if (k == "secondaryButton") return flag(c.secondaryButton);
        if (k == "menuButton") return flag(c.menuButton);
        if (k == "pos") return text(c.pos);
        if (k == "rot") return text(c.rot);
        return {};
      }
      case Ctx::Hands: {
        auto& h = *static_cast<HandData*>(t);
        if (k == "leftHand") return group(Ctx::HandSide, &h.leftHand);
        if (k == "rightHand") return group(Ctx::HandSide, &h.rightHand);
        return {};
      }
      case Ctx::HandSide: {
        auto& h = *static_cast<HandData_LR*>(t);
        if (k == "isActive") return whole(h.isActive);
        if (k == "count") return whole(h.count);
        if (k == "scale") return whole(h.scale);
        if (k == "HandJointLocations") return list(Ctx::HandJoints, &h.HandJointLocations);
        return {};
      }
      case Ctx::HandJoint: {
        auto& j = *static_cast<HandJoint*>(t);
        if (k == "pos") return text(j.pos);
        if (k == "rot") return text(j.rot);
        if (k == "s") return whole(j.s);
        if (k == "r") return whole(j.r);
        return {};
      }
      case Ctx::Body:
        if (k == "joints") return list(Ctx::BodyJoints, &static_cast<BodyData*>(t)->joints);
        return {};
      case Ctx::BodyJoint: {
        auto& j = *static_cast<Joint*>(t);
        if (k == "bone") return text(j.bone);
        if (k == "pos") return text(j.pos);
        if (k == "rot") return text(j.rot);
        if (k == "t") return whole(j.t);
        if (k == "va") return text(j.va);
        if (k == "wva") return text(j.wva);
        return {};
      }
      case Ctx::Motion:
        if (k == "joints") return list(Ctx::MotionJoints, &static_cast<MotionData*>(t)->joints);
        return {};
      case Ctx::MotionJoint: {
        auto& j = *static_cast<MotionJoint*>(t);
        if (k == "bone") return text(j.bone);
        if (k == "sn") return text(j.sn);
        if (k == "pos") return text(j.pos);
        if (k == "rot") return text(j.rot);
        if (k == "isTracked") return flag(j.isTracked);
        if (k == "va") return text(j.va);
        if (k == "wva") return text(j.wva);
        return {};
      }
      default: return {};
    }
  }

  TrackingMainData& record_;
  std::vector<Frame> stack_;
  std::string key_;
  bool started_ = false;
  bool notAnObject_ = false;
};

}  // namespace

// ---- ParseRawData

void HeadData::ParseRawData() {
  if (pos.empty() || rot.empty()) return;
  parsePosRot(pos, rot, position, rotation);
}

void LorR_Controller::ParseRawData() {
  if (pos.empty() || rot.empty()) return;
  parsePosRot(pos, rot, position, rotation);
}

void Controller::ParseRawData() {
  left.ParseRawData();
  right.ParseRawData();
}

void HandJoint::ParseRawData() {
  if (pos.empty() || rot.empty()) return;
  parsePosRot(pos, rot, position, rotation);
}

void HandData::ParseRawData() {
  for (HandJoint& j : leftHand.HandJointLocations) j.ParseRawData();
  for (HandJoint& j : rightHand.HandJointLocations) j.ParseRawData();
}

void Joint::ParseRawData() {
  if (pos.empty() || rot.empty()) return;
  parsePosRot(pos, rot, position, rotation);
  if (va.empty() || wva.empty()) return;
  parseSix(va, velocity, acceleration);
  parseSix(wva, angularVelocity, angularAcceleration);
}

void BodyData::ParseRawData() {
  for (Joint& j : joints) j.ParseRawData();
}

void MotionJoint::ParseRawData() {
  if (pos.empty() || rot.empty()) return;
  parsePosRot(pos, rot, position, rotation);
  if (va.empty() || wva.empty()) return;
  parseSix(va, velocity, acceleration);
  parseSix(wva, angularVelocity, angularAcceleration);
}

void MotionData::ParseRawData() {
  for (MotionJoint& j : joints) j.ParseRawData();
}

// ---- reading a frame

bool TrackingMainData::FromJson(std::string_view text, TrackingMainData& record) {
  TrackingMainData r;
  FrameReader reader(r);
  const bool read = json::sax_parse(text.begin(), text.end(), &reader);
  if (!read || reader.notAnObject()) return false;
  record = std::move(r);
  return true;
}
