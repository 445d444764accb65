/*
 * Routes a JSON key to the field it fills, with one Visit overload per kind of frame part. The
 * type of the part selects the overload, so a key such as "pos" can lead to a different field in
 * each part. For a nested part or list the visitor receives the container itself and can call
 * Visit again on what is inside, going from the record down to a single joint. No state is kept
 * here; progress and errors belong to the visitor.
 */
#pragma once
// The members of each part of a tracking frame by their JSON keys, in one place for both readers
// of frames (TrackingMainData::FromJson and TrackingRecordReader). Visit calls the visitor's
// operation for the kind of field the key names, with the field, and `unknown()` for a key that
// names none:
//   text(std::string&), flag(bool&), real(float&), whole(std::int32_t&),
//   group(Part&) for a part read from an object, list(std::vector<Part>&) for a list of parts.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "tracking/TrackingMainData.h"

struct TrackingFrameMembers {
  // Whether the key is `name`; with the name's length known, the comparison is a few instructions.
  template <std::size_t N>
  static bool Is(std::string_view key, const char (&name)[N]) {
    // N counts the literal's terminating zero, so "pos" has N = 4 and three bytes are compared.
    // The size test comes first: it keeps memcmp inside the key, which need not be
    // zero-terminated, and rejects longer keys such as "position". Case matters.
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
  }

  // The return type is deduced from the visitor, so all operations named in one overload must
  // return the same type or it does not compile. The result is passed back unchanged.
  template <class V>
  static auto Visit(TrackingMainData& r, std::string_view k, V& v) {
    if (Is(k, "predictTime")) return v.text(r.predictTime);
    if (Is(k, "TrackerState")) return v.text(r.TrackerState);
    if (Is(k, "RGBcamera_Extrinsics")) return v.text(r.RGBcamera_Extrinsics);
    if (Is(k, "appState")) return v.group(r.appState);
    if (Is(k, "Head")) return v.group(r.Head);
    if (Is(k, "Controller")) return v.group(r.Controller);
    if (Is(k, "Hand")) return v.group(r.Hand);
    if (Is(k, "Body")) return v.group(r.Body);
    if (Is(k, "Motion")) return v.group(r.Motion);
    if (Is(k, "timeStampNs")) return v.text(r.timeStampNs);
    if (Is(k, "Input")) return v.whole(r.Input);
    // Reached only when no name above matched; whether the key is skipped or refused is up to the
    // visitor.
    return v.unknown();
  }
  template <class V>
  static auto Visit(AppState& a, std::string_view k, V& v) {
    if (Is(k, "focus")) return v.flag(a.focus);
    return v.unknown();
  }
  template <class V>
  static auto Visit(HeadData& h, std::string_view k, V& v) {
    if (Is(k, "pos")) return v.text(h.pos);
    if (Is(k, "rot")) return v.text(h.rot);
    if (Is(k, "status")) return v.whole(h.status);
    return v.unknown();
  }
  // Both sides are the same type, so "left" and "right" lead to the one LorR_Controller overload
  // and differ only in the field handed over.
  template <class V>
  static auto Visit(::Controller& c, std::string_view k, V& v) {
    if (Is(k, "left")) return v.group(c.left);
    if (Is(k, "right")) return v.group(c.right);
    return v.unknown();
  }
  template <class V>
  static auto Visit(LorR_Controller& c, std::string_view k, V& v) {
    if (Is(k, "axisX")) return v.real(c.axisX);
    if (Is(k, "axisY")) return v.real(c.axisY);
    if (Is(k, "axisClick")) return v.flag(c.axisClick);
    if (Is(k, "grip")) return v.real(c.grip);
    if (Is(k, "trigger")) return v.real(c.trigger);
    if (Is(k, "primaryButton")) return v.flag(c.primaryButton);
    if (Is(k, "secondaryButton")) return v.flag(c.secondaryButton);
    if (Is(k, "menuButton")) return v.flag(c.menuButton);
    if (Is(k, "pos")) return v.text(c.pos);
    if (Is(k, "rot")) return v.text(c.rot);
    return v.unknown();
  }
  template <class V>
  static auto Visit(HandData& h, std::string_view k, V& v) {
    if (Is(k, "leftHand")) return v.group(h.leftHand);
    if (Is(k, "rightHand")) return v.group(h.rightHand);
    return v.unknown();
  }
  template <class V>
  static auto Visit(HandData_LR& h, std::string_view k, V& v) {
    if (Is(k, "isActive")) return v.whole(h.isActive);
    if (Is(k, "count")) return v.whole(h.count);
    if (Is(k, "scale")) return v.whole(h.scale);
    // The visitor gets the vector itself, so adding elements is its task; the keys of each element
    // go through the HandJoint overload.
    if (Is(k, "HandJointLocations")) return v.list(h.HandJointLocations);
    return v.unknown();
  }
  template <class V>
  static auto Visit(HandJoint& j, std::string_view k, V& v) {
    if (Is(k, "pos")) return v.text(j.pos);
    if (Is(k, "rot")) return v.text(j.rot);
    if (Is(k, "s")) return v.whole(j.s);
    if (Is(k, "r")) return v.whole(j.r);
    return v.unknown();
  }
  template <class V>
  static auto Visit(BodyData& b, std::string_view k, V& v) {
    if (Is(k, "joints")) return v.list(b.joints);
    return v.unknown();
  }
  // Only the raw texts and t are filled here. No key leads to position or rotation, the numeric
  // members that TrackingDataManager prints.
  template <class V>
  static auto Visit(Joint& j, std::string_view k, V& v) {
    if (Is(k, "bone")) return v.text(j.bone);
    if (Is(k, "pos")) return v.text(j.pos);
    if (Is(k, "rot")) return v.text(j.rot);
    if (Is(k, "t")) return v.whole(j.t);
    if (Is(k, "va")) return v.text(j.va);
    if (Is(k, "wva")) return v.text(j.wva);
    return v.unknown();
  }
  // The key is "joints" as in BodyData, but the element type differs, so the elements resolve to
  // the MotionJoint overload instead of Joint.
  template <class V>
  static auto Visit(MotionData& m, std::string_view k, V& v) {
    if (Is(k, "joints")) return v.list(m.joints);
    return v.unknown();
  }
  // Shares "bone", "pos", "rot", "va" and "wva" with Joint but has no "t", which ends in unknown()
  // here; "sn" and "isTracked" are known only in this overload.
  template <class V>
  static auto Visit(MotionJoint& j, std::string_view k, V& v) {
    if (Is(k, "bone")) return v.text(j.bone);
    if (Is(k, "sn")) return v.text(j.sn);
    if (Is(k, "pos")) return v.text(j.pos);
    if (Is(k, "rot")) return v.text(j.rot);
    if (Is(k, "isTracked")) return v.flag(j.isTracked);
    if (Is(k, "va")) return v.text(j.va);
    if (Is(k, "wva")) return v.text(j.wva);
    return v.unknown();
  }
};
