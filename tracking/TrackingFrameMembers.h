#pragma once
// The members of each part of a tracking frame by their JSON keys, in one place for both readers
// of frames (TrackingMainData::FromJson and TrackingRecordReader). Visit calls the visitor's
// operation for the kind of field the key names, with the field, and `unknown()` for a key that
// names none:
//   text(std::string&), flag(bool&), real(float&), whole(std::int32_t&),
//   group(Part&) for a part read from an object, list(std::vector<Part>&) for a list of parts.
#include <string_view>

#include "tracking/TrackingMainData.h"

struct TrackingFrameMembers {
  template <class V>
  static auto Visit(TrackingMainData& r, std::string_view k, V& v) {
    if (k == "predictTime") return v.text(r.predictTime);
    if (k == "TrackerState") return v.text(r.TrackerState);
    if (k == "RGBcamera_Extrinsics") return v.text(r.RGBcamera_Extrinsics);
    if (k == "appState") return v.group(r.appState);
    if (k == "Head") return v.group(r.Head);
    if (k == "Controller") return v.group(r.Controller);
    if (k == "Hand") return v.group(r.Hand);
    if (k == "Body") return v.group(r.Body);
    if (k == "Motion") return v.group(r.Motion);
    if (k == "timeStampNs") return v.text(r.timeStampNs);
    if (k == "Input") return v.whole(r.Input);
    return v.unknown();
  }
  template <class V>
  static auto Visit(AppState& a, std::string_view k, V& v) {
    if (k == "focus") return v.flag(a.focus);
    return v.unknown();
  }
  template <class V>
  static auto Visit(HeadData& h, std::string_view k, V& v) {
    if (k == "pos") return v.text(h.pos);
    if (k == "rot") return v.text(h.rot);
    if (k == "status") return v.whole(h.status);
    return v.unknown();
  }
  template <class V>
  static auto Visit(::Controller& c, std::string_view k, V& v) {
    if (k == "left") return v.group(c.left);
    if (k == "right") return v.group(c.right);
    return v.unknown();
  }
  template <class V>
  static auto Visit(LorR_Controller& c, std::string_view k, V& v) {
    if (k == "axisX") return v.real(c.axisX);
    if (k == "axisY") return v.real(c.axisY);
    if (k == "axisClick") return v.flag(c.axisClick);
    if (k == "grip") return v.real(c.grip);
    if (k == "trigger") return v.real(c.trigger);
    if (k == "primaryButton") return v.flag(c.primaryButton);
    if (k == "secondaryButton") return v.flag(c.secondaryButton);
    if (k == "menuButton") return v.flag(c.menuButton);
    if (k == "pos") return v.text(c.pos);
    if (k == "rot") return v.text(c.rot);
    return v.unknown();
  }
  template <class V>
  static auto Visit(HandData& h, std::string_view k, V& v) {
    if (k == "leftHand") return v.group(h.leftHand);
    if (k == "rightHand") return v.group(h.rightHand);
    return v.unknown();
  }
  template <class V>
  static auto Visit(HandData_LR& h, std::string_view k, V& v) {
    if (k == "isActive") return v.whole(h.isActive);
    if (k == "count") return v.whole(h.count);
    if (k == "scale") return v.whole(h.scale);
    if (k == "HandJointLocations") return v.list(h.HandJointLocations);
    return v.unknown();
  }
  template <class V>
  static auto Visit(HandJoint& j, std::string_view k, V& v) {
    if (k == "pos") return v.text(j.pos);
    if (k == "rot") return v.text(j.rot);
    if (k == "s") return v.whole(j.s);
    if (k == "r") return v.whole(j.r);
    return v.unknown();
  }
  template <class V>
  static auto Visit(BodyData& b, std::string_view k, V& v) {
    if (k == "joints") return v.list(b.joints);
    return v.unknown();
  }
  template <class V>
  static auto Visit(Joint& j, std::string_view k, V& v) {
    if (k == "bone") return v.text(j.bone);
    if (k == "pos") return v.text(j.pos);
    if (k == "rot") return v.text(j.rot);
    if (k == "t") return v.whole(j.t);
    if (k == "va") return v.text(j.va);
    if (k == "wva") return v.text(j.wva);
    return v.unknown();
  }
  template <class V>
  static auto Visit(MotionData& m, std::string_view k, V& v) {
    if (k == "joints") return v.list(m.joints);
    return v.unknown();
  }
  template <class V>
  static auto Visit(MotionJoint& j, std::string_view k, V& v) {
    if (k == "bone") return v.text(j.bone);
    if (k == "sn") return v.text(j.sn);
    if (k == "pos") return v.text(j.pos);
    if (k == "rot") return v.text(j.rot);
    if (k == "isTracked") return v.flag(j.isTracked);
    if (k == "va") return v.text(j.va);
    if (k == "wva") return v.text(j.wva);
    return v.unknown();
  }
};
