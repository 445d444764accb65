/*
 * Keeps a two-point line stretched between two scene objects by copying their positions into the
 * line component after each frame's updates. The colour and width are applied once in onStart, so
 * later changes to those fields do not reach the line.
 */
#include "tracking/LineConnector.h"

#include <string>

#include "engine/Log.h"
#include "engine/Transform.h"

void LineConnector::onStart() {
  lineRenderer = getComponent<engine::LineRenderer>();
  engine::LineRenderer* line = lineRenderer.get();
  if (!line) {
    engine::Log::error(std::string(engine::LineRenderer::kTypeName) + " component is missing on " + object().name());
    // Remembered so that the per-frame update is skipped after this one error.
    missingRenderer_ = true;
    return;
  }
  line->setPositionCount(2);
  line->setColors(lineColor, lineColor);
  line->startWidth = lineWidth;
  line->endWidth = lineWidth;
  UpdateLinePositions();
}

void LineConnector::onAfterFrame() {
  if (!missingRenderer_) UpdateLinePositions();
}

void LineConnector::UpdateLinePositions() {
  engine::LineRenderer* line = lineRenderer.get();
  if (!line) return;
  const engine::SceneObject* from = startPoint.get();
  const engine::SceneObject* to = endPoint.get();
  if (!from || !to) {
    engine::Log::warning("One or both of the target transforms are not assigned.");
    return;
  }
  line->setPosition(0, from->transform().position());
  line->setPosition(1, to->transform().position());
}
