/*
 * Prints the state of the preview rig and the tracking blocks for `show preview`, and lets the
 * operator press a keyboard key by name. addReplayConsole() registers both. The read-out looks its
 * nodes up by scene path at each call and keeps no pointers, so it follows the current scene, and
 * a renamed node drops out of the listing without an error.
 */
#include "app/ReplayConsole.h"

#include <ostream>
#include <string>

#include <fmt/format.h>

#include "app/ConsoleCommands.h"
#include "engine/Engine.h"
#include "engine/Keyboard.h"
#include "engine/PrintableText.h"
#include "engine/render/LineRenderer.h"
#include "engine/Transform.h"
#include "tracking/PreviewTracker.h"

namespace SceneParts {

namespace {

void printVector(std::ostream& out, const engine::Vector3& v) {
  out << fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z);
}

// One line per node: its path and world position (and forward direction when asked).
void printNode(std::ostream& out, const engine::Scene& scene, const std::string& path, bool forward = false) {
  const engine::SceneObject* node = scene.find(path);
  // An absent node prints nothing, so a path missing from the read-out isn't in the scene, while a
  // node that exists but is inactive is listed.
  if (!node) return;
  out << path << " at ";
  printVector(out, node->transform().position());
  if (forward) {
    out << " looking ";
    printVector(out, node->transform().forward());
  }
  // Tests the whole chain of parents, so a node that is active itself still shows as hidden under
  // an inactive parent.
  out << (node->activeInHierarchy() ? "" : " (hidden)") << "\n";
}

// What the preview shows: the head marker, the avatar's targets and the bones its chains bring to
// them, the eye's gaze, the lines and the tracking blocks' joints and markers.
void showPreview(std::ostream& out) {
  const engine::Scene& scene = engine::Engine::current().scene();
  const PreviewTracker* rig = PreviewTracker::Ins;
  // A null Ins prints as 0 records, the same as a rig with an empty queue.
  out << "playback: " << (rig ? rig->trackingDataList.size() : 0) << " records queued\n";
  for (const char* path :
       {"PreviewTracker/Trackers/Head", "PreviewTracker/BodyIK/Pelvis", "PreviewTracker/BodyIK/Elbow_Left",
        "PreviewTracker/BodyIK/Hand_Left", "PreviewTracker/BodyIK/Elbow_Right", "PreviewTracker/BodyIK/Hand_Right",
        "PreviewTracker/Avatar/Hips", "PreviewTracker/Avatar/Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm",
        "PreviewTracker/Avatar/Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm/LeftHand",
        "PreviewTracker/Avatar/Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm",
        "PreviewTracker/Avatar/Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm/RightHand"})
    printNode(out, scene, path);
  printNode(out, scene, "PreviewTracker/Avatar/Hips/Spine/Chest/Neck/Head/LeftEye", true);
  if (const engine::SceneObject* lines = scene.find("PreviewTracker/Trackers/Lines"))
    for (const engine::Transform* child : lines->transform().children())
      if (const auto* line = child->object().getComponent<engine::LineRenderer>(); line && line->positionCount() == 2) {
        out << "line " << child->object().name() << " ";
        printVector(out, line->getPosition(0));
        out << " - ";
        printVector(out, line->getPosition(1));
        out << "\n";
      }
  for (const char* path : {"TrackingBlocks/Skeleton/Pelvis", "TrackingBlocks/Skeleton/HEAD", "TrackingBlocks/ObjectTrackers/Tracker0",
                           "TrackingBlocks/ObjectTrackers/Tracker1", "TrackingBlocks/ObjectTrackers/Tracker2"})
    printNode(out, scene, path);
}

}  // namespace

void addReplayConsole() {
  ConsoleCommands::addShowTopic("preview", showPreview);
  ConsoleCommands::add(
      "key",
      "key NAME                         press a keyboard key (A-Z, 0-9, Space, Return, Escape); it is down in "
      "the next frame (Q: play the tracking file on the preview rig, start the undistortion tool)",
      [](const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
        // words[0] is `key` itself, so a complete call has two words. A wrong count and an unknown
        // name both end as nullopt and share the usage message.
        const auto key = words.size() == 2 ? engine::Keyboard::keyNamed(words[1]) : std::nullopt;
        if (!key) {
          err << "console: usage: key NAME (A-Z, 0-9, Space, Return, Escape)\n";
          return false;
        }
        engine::Keyboard::press(*key);
        out << "key " << engine::printable(words[1]) << " down in the next frame\n";
        return true;
      });
}

}  // namespace SceneParts
