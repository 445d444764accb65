#pragma once
// A one-line notice panel fed through the static Show: at most one queued notice per second, and
// the panel hides itself once no notice has been shown for more than 5 s (checked once a second).
#include <deque>
#include <string>

#include "engine/Scene.h"

namespace engine {
class Text;
}

class Toast : public engine::Component {
  ENGINE_COMPONENT(Toast)
 public:
  Toast() = default;
  Toast(const Toast&) = delete;

  engine::Ref<engine::SceneObject> Panel;  // scene
  engine::Ref<engine::Text> text;          // scene

  static Toast* instance() { return instance_; }
  static void Show(std::string info);
  // Bound to a test control: a notice with the current game time.
  void Test();
  static std::size_t queued() { return message_.size(); }

  static void describe(engine::OperationTable<Toast>& ops) { ops.add("Test", &Toast::Test); }

 protected:
  void onCreated() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  static std::deque<std::string> message_;
  static float lastTime_;
  static float hideStartTime_;
  static Toast* instance_;
};
