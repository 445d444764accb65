#pragma once
// The preview rig: mirrors the latest tracking sample onto a rig of markers once per rendered frame,
// so that the user sees what is being sent (head, controllers, the 24 body joints, the 26 joints of
// each hand, the worn motion trackers). The frame cache already holds the poses in the
// application's frame; the rig sets them as world poses unchanged and adds only the controller
// models' turn, the body camera's follow and the avatar's pelvis-relative copy.
//
// For tests on a desk it can instead play a recorded tracking file back onto its markers: the Q key
// loads "<assets>/" + tempFilePath + ".txt" into trackingDataList, and from the next frame on one
// record is played per rendered frame (the header line first) until the queue is empty, after
// which live mirroring resumes.
//
// Also holds the body bone-name table that names every body joint of a record, indexed by the
// body-tracking service's joint index.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "tracking/CCDIKtoBone.h"
#include "tracking/MotionTrackingDic.h"
#include "tracking/TrackingMainData.h"

class PreviewTracker : public engine::Component {
  ENGINE_COMPONENT(PreviewTracker)
 public:
  using NodeList = CCDIKtoBone::NodeList;

  static PreviewTracker* Ins;

  // Set in the scene. TrackerObj and the hand parents are shown and hidden by the robot console,
  // the motionSN markers by tracker discovery; the rig itself never hides anything.
  engine::Ref<engine::SceneObject> TrackerObj;
  engine::Ref<engine::SceneObject> headTrans;
  engine::Ref<engine::SceneObject> bodyParent;
  engine::Ref<engine::SceneObject> handParent_left;
  engine::Ref<engine::SceneObject> handParent_right;
  std::vector<MotionTrackingDic> motionSN;
  engine::Ref<engine::SceneObject> control_left;
  engine::Ref<engine::SceneObject> control_right;
  engine::Ref<engine::SceneObject> BodyCamera;

  // The children of bodyParent and of the hand parents, in child order (position = joint index);
  // filled before the first frame.
  NodeList bodyObj;
  NodeList handObj_left;
  NodeList handObj_right;

  std::map<std::int32_t, std::string> bodyDic;

  // Records waiting to be played back, one per rendered frame; empty at start.
  std::deque<TrackingMainData> trackingDataList;
  // Base name of the playback file in the packaged assets folder.
  std::string tempFilePath = "trackingData_2026-01-16-13-08-27";

  PreviewTracker();

  // The bone name of body joint `index`, or the empty text outside 0..23.
  const std::string& GetBone(std::int32_t index) const;

  // Empties the playback queue and fills it with the records of `text`, in order; objects that do
  // not read are logged and skipped. An empty text changes nothing.
  void ParseJsonObjects(const std::string& text);

 protected:
  void onCreated() override;
  void onStart() override;
  // After every component's per-frame call, so that the rig shows this frame's ticks whatever the
  // order in which the components were made.
  void onAfterFrame() override;
  void onDestroyed() override;

 private:
  void MirrorLive();
  // The avatar's copy and the body camera's follow, after the body markers have been posed.
  void FollowBody();
  // One record off the queue onto the markers.
  void PlayRecord();
  void CheckPlaybackKey();

  // The file line of each queued record, for the message when its conversion fails.
  std::deque<std::size_t> trackingDataLines_;

  bool noAvatarLogged_ = false;
};
