#include "tracking/PreviewTracker.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <fmt/format.h>

#include "engine/Keyboard.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Transform.h"
#include "tracking/TrackingData.h"
#include "tracking/TrackingJsonSplitter.h"

PreviewTracker* PreviewTracker::Ins = nullptr;

namespace {

void childrenOf(const engine::Ref<engine::SceneObject>& parent, PreviewTracker::NodeList& out) {
  out.clear();
  if (const engine::SceneObject* p = parent.get())
    for (engine::Transform* child : p->transform().children()) out.emplace_back(&child->object());
}

// Markers 0..n-1 take the first n cached poses, n bounded by the sample's count, the markers and
// the cache's capacity.
template <std::size_t N>
void pose(const PreviewTracker::NodeList& markers, std::int32_t count, const std::array<engine::Vector3, N>& positions,
          const std::array<engine::Quaternion, N>& rotations) {
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(count, 0)), markers.size(), N});
  for (std::size_t i = 0; i < n; ++i)
    if (engine::SceneObject* marker = markers[i].get()) marker->transform().setPositionAndRotation(positions[i], rotations[i]);
}

// A recorded pose, set unchanged; a record without a rotation (all four numbers zero, as in the
// file's header line) is no orientation at all and leaves the node's rotation as it is.
bool isNoRotation(const engine::Quaternion& q) { return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0; }

void setRecordedPose(engine::SceneObject* node, const engine::Vector3& position, const engine::Quaternion& rotation) {
  if (!node) return;
  if (isNoRotation(rotation)) node->transform().setPosition(position);
  else node->transform().setPositionAndRotation(position, rotation);
}

template <class Item>
void playJoints(const PreviewTracker::NodeList& markers, const std::vector<Item>& joints) {
  const std::size_t n = std::min(markers.size(), joints.size());
  for (std::size_t i = 0; i < n; ++i) setRecordedPose(markers[i].get(), joints[i].position, joints[i].rotation);
}

// The controller models are modelled a quarter turn off the tracked pose, about their own x axis.
engine::Quaternion controllerTurn() { return engine::Quaternion::fromAngleAxis(-90.0f, engine::Vector3::right()); }

}  // namespace

PreviewTracker::PreviewTracker()
    : bodyDic{{0, "pelvis"},      {1, "l-hip"},      {2, "r-hip"},       {3, "spine-01"},   {4, "l-knee"},
              {5, "r-knee"},      {6, "spine-02"},   {7, "l-ankle"},     {8, "r-ankle"},    {9, "spine-03"},
              {10, "l-foot"},     {11, "r-foot"},    {12, "neck"},       {13, "l-collar"},  {14, "r-collar"},
              {15, "head"},       {16, "l-shoulder"}, {17, "r-shoulder"}, {18, "l-elbow"},   {19, "r-elbow"},
              {20, "l-wrist"},    {21, "r-wrist"},   {22, "l-hand"},     {23, "r-hand"}} {}

void PreviewTracker::onCreated() { Ins = this; }

const std::string& PreviewTracker::GetBone(std::int32_t index) const {
  static const std::string none;
  const auto it = bodyDic.find(index);
  return it == bodyDic.end() ? none : it->second;
}

void PreviewTracker::onStart() {
  childrenOf(bodyParent, bodyObj);
  childrenOf(handParent_left, handObj_left);
  childrenOf(handParent_right, handObj_right);
}

void PreviewTracker::onAfterFrame() {
  if (trackingDataList.empty()) MirrorLive();
  else PlayRecord();
  CheckPlaybackKey();
}

void PreviewTracker::MirrorLive() {
  const TrackingFrameCache& cache = Robot::TrackingData::FrameCache;

  if (cache.HeadValid)
    if (engine::SceneObject* head = headTrans.get())
      head->transform().setPositionAndRotation(cache.HeadPosition, cache.HeadRotation);

  if (cache.BodyValid) {
    pose(bodyObj, cache.BodyJointCount, cache.BodyPositions, cache.BodyRotations);
    FollowBody();
  }

  if (cache.LeftHandValid) pose(handObj_left, cache.LeftHandJointCount, cache.LeftHandPositions, cache.LeftHandRotations);
  if (cache.RightHandValid)
    pose(handObj_right, cache.RightHandJointCount, cache.RightHandPositions, cache.RightHandRotations);

  if (cache.MotionValid) {
    const std::int32_t n = std::min(cache.MotionJointCount, TrackingFrameCache::kMotionCapacity);
    for (std::int32_t i = 0; i < n; ++i) {
      const std::string& serial = cache.MotionSNs[static_cast<std::size_t>(i)];
      const auto entry = std::find_if(motionSN.begin(), motionSN.end(),
                                      [&](const MotionTrackingDic& e) { return e.SN == serial; });
      if (entry == motionSN.end()) continue;
      if (engine::SceneObject* marker = entry->motionObj.get())
        marker->transform().setPositionAndRotation(cache.MotionPositions[static_cast<std::size_t>(i)],
                                                   cache.MotionRotations[static_cast<std::size_t>(i)]);
    }
  }

  if (!cache.ControllerValid) return;
  const engine::Quaternion turn = controllerTurn();
  if (engine::SceneObject* left = control_left.get())
    left->transform().setPositionAndRotation(cache.LeftControllerPosition, cache.LeftControllerRotation * turn);
  if (engine::SceneObject* right = control_right.get())
    right->transform().setPositionAndRotation(cache.RightControllerPosition, cache.RightControllerRotation * turn);
}

void PreviewTracker::FollowBody() {
  // The avatar and the camera follow all markers, also those this sample left where they were.
  if (CCDIKtoBone::Ins) {
    CCDIKtoBone::Ins->SetBodyRotation(bodyObj);
  } else if (!noAvatarLogged_) {
    engine::Log::warning("[PreviewTracker] no CCDIKtoBone in the scene: the avatar does not follow the body");
    noAvatarLogged_ = true;
  }
  engine::SceneObject* camera = BodyCamera.get();
  const engine::SceneObject* pelvis = bodyObj.empty() ? nullptr : bodyObj[0].get();
  if (camera && pelvis) {
    const engine::Vector3 p = pelvis->transform().position();
    camera->transform().setPosition({p.x, camera->transform().position().y, p.z});
  }
}

// ---- playback

void PreviewTracker::ParseJsonObjects(const std::string& text) {
  if (text.empty()) return;
  trackingDataList.clear();
  trackingDataLines_.clear();
  TrackingJsonSplitter::Split(text, [this](TrackingMainData&& record, std::size_t line) {
    trackingDataList.push_back(std::move(record));
    trackingDataLines_.push_back(line);
  });
}

void PreviewTracker::PlayRecord() {
  // Taken off the queue first: a record that does not convert is lost, and the next frame plays the
  // next one.
  TrackingMainData record = std::move(trackingDataList.front());
  trackingDataList.pop_front();
  std::size_t line = 0;
  if (!trackingDataLines_.empty()) {
    line = trackingDataLines_.front();
    trackingDataLines_.pop_front();
  }
  try {
    record.Head.ParseRawData();
    record.Body.ParseRawData();
    record.Controller.ParseRawData();
    record.Hand.ParseRawData();
    record.Motion.ParseRawData();
  } catch (const std::exception& e) {
    engine::Log::error(fmt::format("[PreviewTracker] the record on line {} of the playback file does not convert: {}",
                                   line, e.what()));
    return;
  }

  setRecordedPose(headTrans.get(), record.Head.position, record.Head.rotation);

  if (!record.Body.joints.empty()) {
    playJoints(bodyObj, record.Body.joints);
    FollowBody();
  }
  if (!record.Hand.leftHand.HandJointLocations.empty()) playJoints(handObj_left, record.Hand.leftHand.HandJointLocations);
  if (!record.Hand.rightHand.HandJointLocations.empty())
    playJoints(handObj_right, record.Hand.rightHand.HandJointLocations);

  for (const MotionJoint& joint : record.Motion.joints) {
    const auto entry = std::find_if(motionSN.begin(), motionSN.end(),
                                    [&](const MotionTrackingDic& e) { return e.SN == joint.sn; });
    if (entry != motionSN.end()) setRecordedPose(entry->motionObj.get(), joint.position, joint.rotation);
  }

  const engine::Quaternion turn = controllerTurn();
  for (const auto& [model, side] : {std::pair{control_left.get(), &record.Controller.left},
                                    std::pair{control_right.get(), &record.Controller.right}}) {
    const engine::Quaternion rotation = isNoRotation(side->rotation) ? side->rotation : side->rotation * turn;
    setRecordedPose(model, side->position, rotation);
  }
}

void PreviewTracker::CheckPlaybackKey() {
  if (!engine::Keyboard::getKeyDown(engine::KeyCode::Q)) return;
  const std::filesystem::path path = engine::Paths::assetsFolder() / (tempFilePath + ".txt");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  engine::Log::info("JSON数据已加载，开始解析...");
  trackingDataList.clear();
  trackingDataLines_.clear();
  ParseJsonObjects(text.str());
}

void PreviewTracker::onDestroyed() {
  if (Ins == this) Ins = nullptr;
}
