/*
 * Gathers real frame times until updateInterval has passed, then turns their mean into currentFPS
 * and stores that rate in a ring. The average is taken over the filled slots of the ring. onStart
 * must run first, because it gives the ring the size that onFrame divides by. UpdateText chooses
 * the colour, and onFrame then puts it on the label.
 */
#include "interface/ShowFPS.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Time.h"

void ShowFPS::describe(engine::OperationTable<ShowFPS>& ops) {
  ops.add("GetCurrentFPS", &ShowFPS::GetCurrentFPS)
      .add("GetAverageFPS", &ShowFPS::GetAverageFPS)
      .add("ResetAverage", &ShowFPS::ResetAverage);
}

void ShowFPS::onStart() {
  // An interval of 0 would update on every frame and leave the ring without a size; a period of 0
  // would leave the average without a slot.
  if (!(updateInterval > 0.0f)) {
    engine::Log::warning(fmt::format("[ShowFPS] updateInterval {} is not above 0; {} s is used", updateInterval,
                                     kDefaultUpdateInterval));
    updateInterval = kDefaultUpdateInterval;
  }
  if (!(averagePeriod > 0.0f)) {
    engine::Log::warning(fmt::format("[ShowFPS] averagePeriod {} is not above 0; {} s is used", averagePeriod,
                                     kDefaultAveragePeriod));
    averagePeriod = kDefaultAveragePeriod;
  }
  // Rounded up, so that a part of an interval still gets a slot: 5 s at 0.5 s gives 10 slots, 5 s
  // at 2 s gives 3.
  const auto slots = static_cast<std::size_t>(std::ceil(averagePeriod / updateInterval));
  fpsHistory.assign(std::max<std::size_t>(slots, 1), 0.0f);

  if (!fpsText) {
    engine::Log::error("ShowFPS: fpsText组件未分配！请将Text组件拖拽到fpsText字段。");
    setEnabled(false);
  } else {
    currentTextColor = textColor;
    fpsText->setColor(currentTextColor);
    if (backgroundImage) backgroundImage->setColor(backgroundColor);
    ApplyVisibility();
  }
  engine::Log::info(fmt::format("[ShowFPS] Initialized buffer size: {}", fpsHistory.size()));
}

void ShowFPS::onFrame() {
  const auto dt = static_cast<float>(engine::Time::unscaledDelta());
  fpsAccumulator += dt;
  fpsFrameCount += 1;
  fpsUpdateTimer += dt;
  if (fpsUpdateTimer >= updateInterval) {
    const float mean = fpsAccumulator / static_cast<float>(fpsFrameCount);
    // The inverse of the mean frame time, not a mean of rates: 30 frames in 0.5 s give 1 / 0.01667
    // = 60. A mean of 0 would divide by zero, so it shows 0.
    currentFPS = mean > 0.0f ? 1.0f / mean : 0.0f;
    if (showAverage) {
      const auto size = static_cast<std::int32_t>(fpsHistory.size());
      fpsHistory[static_cast<std::size_t>(fpsHistoryIndex)] = currentFPS;
      fpsHistoryIndex = (fpsHistoryIndex + 1) % size;
      if (fpsHistoryCount < size) ++fpsHistoryCount;
    }
    fpsAccumulator = 0.0f;
    fpsFrameCount = 0;
    fpsUpdateTimer = 0.0f;
  }
  if (showAverage && fpsHistoryCount > 0) {
    float sum = 0.0f;
    // Until the ring is full, the filled slots are the first fpsHistoryCount ones; afterwards they
    // are all of them, and their order does not matter to a sum.
    for (std::int32_t i = 0; i < fpsHistoryCount; ++i) sum += fpsHistory[static_cast<std::size_t>(i)];
    averageFPS = sum / static_cast<float>(fpsHistoryCount);
  }
  if (showFPS && fpsText) {
    UpdateText();
    fpsText->setColor(currentTextColor);
    ApplyVisibility();
  }
}

void ShowFPS::UpdateText() {
  std::string text = fmt::format("FPS: {:.1f}", currentFPS);
  if (showAverage && fpsHistoryCount > 0) text += fmt::format(" (Avg: {:.1f})", averageFPS);
  text += BandSuffix(currentFPS);
  currentTextColor = BandColor(currentFPS);
  fpsText->setText(std::move(text));
}

const char* ShowFPS::BandSuffix(float fps) {
  // The limits belong to the upper band: exactly 30 is Mid, exactly 50 is High. The unrounded rate
  // decides, so 49.96 reads "50.0 [Mid]".
  if (fps < 30.0f) return " [Low]";
  if (fps < 50.0f) return " [Mid]";
  return " [High]";
}

// Uses the same limits as BandSuffix; change both together, or the colour and the word disagree.
engine::Color ShowFPS::BandColor(float fps) {
  if (fps < 30.0f) return {1, 0, 0, 1};
  if (fps < 50.0f) return {1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  return {0, 1, 0, 1};
}

void ShowFPS::ApplyVisibility() {
  if (fpsText) fpsText->setEnabled(showFPS);
  if (backgroundImage) backgroundImage->setEnabled(showFPS && backgroundColor.a > 0.0f);
}

// Keeps the size of the ring. With the count at 0, the label leaves out the average until the next
// rate is stored.
void ShowFPS::ResetAverage() {
  std::fill(fpsHistory.begin(), fpsHistory.end(), 0.0f);
  fpsHistoryIndex = 0;
  fpsHistoryCount = 0;
  averageFPS = 0.0f;
}
