#include "tracking/TrackingMainData.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "tracking/TrackingFrameMembers.h"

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

struct PartOps;
struct ListOps;

// The field a member's key names in the part being read.
struct Field {
  enum class Kind { Unknown, Text, Bool, Float, Int, Group, List };
  Kind kind = Kind::Unknown;
  void* ptr = nullptr;
  const PartOps* part = nullptr;  // Group: how to find the members of the part
  const ListOps* list = nullptr;  // List: how to fill the list
};

// The members of a part of one type, for a part reached through a pointer.
struct PartOps {
  Field (*member)(void* part, std::string_view key);
};

// A list of parts of one type: a new entry at the end, emptying, and the entries' members.
struct ListOps {
  void* (*append)(void* list);
  void (*clear)(void* list);
  const PartOps* entry;
};

template <class Part>
const PartOps* partOps();
template <class Part>
const ListOps* listOps();

// Visits a member for the field it names (see TrackingFrameMembers).
struct FieldOf {
  Field text(std::string& s) { return {Field::Kind::Text, &s}; }
  Field flag(bool& b) { return {Field::Kind::Bool, &b}; }
  Field real(float& v) { return {Field::Kind::Float, &v}; }
  Field whole(std::int32_t& v) { return {Field::Kind::Int, &v}; }
  template <class Part>
  Field group(Part& p) {
    return {Field::Kind::Group, &p, partOps<Part>()};
  }
  template <class Part>
  Field list(std::vector<Part>& l) {
    return {Field::Kind::List, &l, nullptr, listOps<Part>()};
  }
  Field unknown() { return {}; }
};

template <class Part>
const PartOps* partOps() {
  static constexpr PartOps ops{[](void* part, std::string_view key) {
    FieldOf of;
    return TrackingFrameMembers::Visit(*static_cast<Part*>(part), key, of);
  }};
  return &ops;
}

template <class Part>
const ListOps* listOps() {
  static const ListOps ops{[](void* list) -> void* { return &static_cast<std::vector<Part>*>(list)->emplace_back(); },
                           [](void* list) { static_cast<std::vector<Part>*>(list)->clear(); }, partOps<Part>()};
  return &ops;
}

class FrameReader {
 public:
  explicit FrameReader(TrackingMainData& record) : record_(record) {}
  bool notAnObject() const { return notAnObject_; }

  // ---- events
  bool null() {
    if (stack_.empty()) return refuseRoot();
    // A null entry of a list is an entry made as new.
    if (inList()) appendEntry();
    return true;
  }
  bool boolean(bool v) {
    if (stack_.empty()) return refuseRoot();
    Field f = field();
    if (f.kind == Field::Kind::Bool) *static_cast<bool*>(f.ptr) = v;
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
    if (f.kind == Field::Kind::Text) *static_cast<std::string*>(f.ptr) = std::move(v);
    else scalarInto(f, "a number or flag");
    return true;
  }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) {
    if (stack_.empty()) {
      if (started_) return true;
      started_ = true;
      stack_.push_back({Frame::Kind::Part, &record_, partOps<TrackingMainData>()});
      return true;
    }
    if (top().kind == Frame::Kind::Skip) return push({Frame::Kind::Skip});
    if (inList()) return push({Frame::Kind::Part, appendEntry(), top().list->entry});
    Field f = field();
    if (f.kind == Field::Kind::Group) return push({Frame::Kind::Part, f.ptr, f.part});
    if (f.kind == Field::Kind::Unknown) return push({Frame::Kind::Skip});
    wrongType(key_, f.kind == Field::Kind::List ? "a list" : "a value");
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
    if (top().kind == Frame::Kind::Skip || inList()) {
      if (inList()) throw std::invalid_argument("an entry of a list is not an object");
      return push({Frame::Kind::Skip});
    }
    Field f = field();
    if (f.kind == Field::Kind::List) {
      f.list->clear(f.ptr);
      return push({Frame::Kind::List, f.ptr, nullptr, f.list});
    }
    if (f.kind == Field::Kind::Unknown) return push({Frame::Kind::Skip});
    wrongType(key_, f.kind == Field::Kind::Group ? "an object" : "a value");
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    throw std::runtime_error(e.what());
  }

 private:
  // What is being read: a part of the record (an object), a list of parts, or something no field
  // stands for.
  struct Frame {
    enum class Kind { Part, List, Skip };
    Kind kind;
    void* target = nullptr;
    const PartOps* part = nullptr;
    const ListOps* list = nullptr;
  };

  // A text that is JSON but no object: the reading stops, and there is no record.
  bool refuseRoot() {
    notAnObject_ = true;
    return false;
  }
  Frame& top() { return stack_.back(); }
  bool push(const Frame& frame) {
    stack_.push_back(frame);
    return true;
  }
  bool inList() const { return !stack_.empty() && stack_.back().kind == Frame::Kind::List; }
  void* appendEntry() { return top().list->append(top().target); }

  void number(double value, const std::string& text, bool integral, std::int64_t integer) {
    Field f = field();
    switch (f.kind) {
      // The frame writes its times as numbers; a number is kept as its own text.
      case Field::Kind::Text: *static_cast<std::string*>(f.ptr) = text; break;
      case Field::Kind::Float: *static_cast<float*>(f.ptr) = static_cast<float>(value); break;
      case Field::Kind::Int:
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
    if (stack_.empty() || top().kind == Frame::Kind::Skip) return;
    if (inList()) throw std::invalid_argument("an entry of a list is not an object");
    switch (f.kind) {
      case Field::Kind::Unknown: return;
      case Field::Kind::Group: wrongType(key_, "an object");
      case Field::Kind::List: wrongType(key_, "a list");
      default: wrongType(key_, expected);
    }
  }

  // The member `key_` of the part being read.
  Field field() {
    if (stack_.empty() || top().kind != Frame::Kind::Part) return {};
    return top().part->member(top().target, key_);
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
