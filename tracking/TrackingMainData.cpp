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

// ---- reading members. A missing or null member leaves the field as it was made.

const json* member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

void read(const json& object, const char* key, std::string& field) {
  const json* v = member(object, key);
  if (!v) return;
  // The frame writes its times as numbers; a number is kept as its own text.
  if (v->is_string()) field = v->get_ref<const std::string&>();
  else if (v->is_number()) field = v->dump();
  else throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
}

void read(const json& object, const char* key, bool& field) {
  if (const json* v = member(object, key)) field = v->get<bool>();
}

void read(const json& object, const char* key, float& field) {
  if (const json* v = member(object, key)) {
    if (!v->is_number()) throw std::invalid_argument(std::string("\"") + key + "\" is not a number");
    field = v->get<float>();
  }
}

void read(const json& object, const char* key, std::int32_t& field) {
  const json* v = member(object, key);
  if (!v) return;
  if (!v->is_number()) throw std::invalid_argument(std::string("\"") + key + "\" is not a number");
  // A decimal number is cut towards zero; one outside the 32-bit range is refused.
  const double d = v->get<double>();
  if (!(std::fabs(d) < 2147483648.0)) throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
  field = v->is_number_integer() ? static_cast<std::int32_t>(v->get<std::int64_t>()) : static_cast<std::int32_t>(d);
}

const json* object(const json& parent, const char* key) {
  const json* v = member(parent, key);
  if (v && !v->is_object()) throw std::invalid_argument(std::string("\"") + key + "\" is not an object");
  return v;
}

template <class T, class ReadItem>
void readList(const json& parent, const char* key, std::vector<T>& list, ReadItem readItem) {
  const json* v = member(parent, key);
  if (!v) return;
  if (!v->is_array()) throw std::invalid_argument(std::string("\"") + key + "\" is not a list");
  list.clear();
  list.reserve(v->size());
  for (const json& item : *v) {
    T& entry = list.emplace_back();
    if (item.is_null()) continue;
    if (!item.is_object()) throw std::invalid_argument(std::string("an entry of \"") + key + "\" is not an object");
    readItem(item, entry);
  }
}

void readController(const json& o, LorR_Controller& c) {
  read(o, "axisX", c.axisX);
  read(o, "axisY", c.axisY);
  read(o, "axisClick", c.axisClick);
  read(o, "grip", c.grip);
  read(o, "trigger", c.trigger);
  read(o, "primaryButton", c.primaryButton);
  read(o, "secondaryButton", c.secondaryButton);
  read(o, "menuButton", c.menuButton);
  read(o, "pos", c.pos);
  read(o, "rot", c.rot);
}

void readHand(const json& o, HandData_LR& h) {
  read(o, "isActive", h.isActive);
  read(o, "count", h.count);
  read(o, "scale", h.scale);
  readList(o, "HandJointLocations", h.HandJointLocations, [](const json& item, HandJoint& j) {
    read(item, "pos", j.pos);
    read(item, "rot", j.rot);
    read(item, "s", j.s);
    read(item, "r", j.r);
  });
}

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
  const json root = json::parse(text.begin(), text.end());
  if (!root.is_object()) return false;
  TrackingMainData r;
  read(root, "predictTime", r.predictTime);
  read(root, "TrackerState", r.TrackerState);
  read(root, "RGBcamera_Extrinsics", r.RGBcamera_Extrinsics);
  if (const json* app = object(root, "appState")) read(*app, "focus", r.appState.focus);
  if (const json* head = object(root, "Head")) {
    read(*head, "pos", r.Head.pos);
    read(*head, "rot", r.Head.rot);
    read(*head, "status", r.Head.status);
  }
  if (const json* controller = object(root, "Controller")) {
    if (const json* left = object(*controller, "left")) readController(*left, r.Controller.left);
    if (const json* right = object(*controller, "right")) readController(*right, r.Controller.right);
  }
  if (const json* hand = object(root, "Hand")) {
    if (const json* left = object(*hand, "leftHand")) readHand(*left, r.Hand.leftHand);
    if (const json* right = object(*hand, "rightHand")) readHand(*right, r.Hand.rightHand);
  }
  if (const json* body = object(root, "Body")) {
    readList(*body, "joints", r.Body.joints, [](const json& item, Joint& j) {
      read(item, "bone", j.bone);
      read(item, "pos", j.pos);
      read(item, "rot", j.rot);
      read(item, "t", j.t);
      read(item, "va", j.va);
      read(item, "wva", j.wva);
    });
  }
  if (const json* motion = object(root, "Motion")) {
    readList(*motion, "joints", r.Motion.joints, [](const json& item, MotionJoint& j) {
      read(item, "bone", j.bone);
      read(item, "sn", j.sn);
      read(item, "pos", j.pos);
      read(item, "rot", j.rot);
      read(item, "isTracked", j.isTracked);
      read(item, "va", j.va);
      read(item, "wva", j.wva);
    });
  }
  read(root, "timeStampNs", r.timeStampNs);
  read(root, "Input", r.Input);
  record = std::move(r);
  return true;
}
