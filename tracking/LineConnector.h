#pragma once
// Draws a straight line between two nodes (the lines between the preview's joints) through the
// line-drawing component of its own object, placing the ends every frame.
#include "engine/render/LineRenderer.h"
#include "engine/Math.h"
#include "engine/Scene.h"

class LineConnector : public engine::Component {
  ENGINE_COMPONENT(LineConnector)
 public:
  engine::Ref<engine::SceneObject> startPoint;
  engine::Ref<engine::SceneObject> endPoint;
  engine::Ref<engine::LineRenderer> lineRenderer;
  engine::Color lineColor = engine::Color::white();
  float lineWidth = 0.1f;

  void UpdateLinePositions();

 protected:
  void onStart() override;
  // After the per-frame calls, so that the line joins where its ends are in this frame.
  void onAfterFrame() override;

 private:
  bool missingRenderer_ = false;
};
