#pragma once
// The frame rate on a label, updated every half second, with the average of the last five seconds
// and a Low/Mid/High band that also sets the label's colour:
//   FPS: 58.3 (Avg: 57.9) [High]
// Frames are timed on real, unscaled and uncapped time: the game clock's cap on one frame's length
// would hide exactly the slow frames the label is there to show.
#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Image.h"
#include "engine/panels/Text.h"

class ShowFPS : public engine::Component {
  ENGINE_COMPONENT(ShowFPS)
 public:
  static constexpr float kDefaultUpdateInterval = 0.5f;
  static constexpr float kDefaultAveragePeriod = 5.0f;

  engine::Ref<engine::Text> fpsText;
  engine::Ref<engine::Image> backgroundImage;
  bool showFPS = true;
  bool showAverage = true;
  engine::Color textColor{0, 1, 0, 1};
  engine::Color backgroundColor{0, 0, 0, 0.5f};
  float updateInterval = kDefaultUpdateInterval;
  float averagePeriod = kDefaultAveragePeriod;
  float fpsAccumulator = 0.0f;
  std::int32_t fpsFrameCount = 0;
  float fpsUpdateTimer = 0.0f;
  float currentFPS = 0.0f;
  std::vector<float> fpsHistory;
  std::int32_t fpsHistoryIndex = 0;
  std::int32_t fpsHistoryCount = 0;
  float averageFPS = 0.0f;
  engine::Color currentTextColor{0, 1, 0, 1};

  static void describe(engine::OperationTable<ShowFPS>& ops);

  float GetCurrentFPS() const { return currentFPS; }
  float GetAverageFPS() const { return averageFPS; }
  void ResetAverage();

  // The band's suffix and colour for a rate.
  static const char* BandSuffix(float fps);
  static engine::Color BandColor(float fps);

 protected:
  void onStart() override;
  void onFrame() override;

 private:
  void ApplyVisibility();
  void UpdateText();
};
