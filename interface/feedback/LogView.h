#pragma once
// A scrolling console panel of coloured rows, fed through the static Push. Rows are cloned from
// the template row until the container holds more than LogCacheCount children; after that the
// first child is reused as the newest row. The scroll follows one frame after rows were added.
#include <deque>
#include <string>

#include "engine/Math.h"
#include "engine/Scene.h"
#include "interface/feedback/LogData.h"

namespace engine {
class Text;
class ScrollView;
}  // namespace engine

class LogView : public engine::Component {
  ENGINE_COMPONENT(LogView)
 public:
  static constexpr int LogCacheCount = 20;

  LogView() = default;
  LogView(const LogView&) = delete;

  engine::Ref<engine::Text> itemTmp;  // scene

  static void Push(std::string condition, std::string stackTrace, engine::LogType type);
  static std::size_t waitingCount() { return waitings_.size(); }
  static engine::Color colorOf(engine::LogType type);

  engine::SceneObject* root() const { return root_.get(); }

 protected:
  void onCreated() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  static std::deque<LogData> waitings_;
  static LogView* instance_;
  engine::Ref<engine::SceneObject> root_;
  engine::Ref<engine::ScrollView> scrollRect_;
  bool change_ = false;
};
