#include "tracking/EyeRotationSetter.h"

#include "engine/Math.h"
#include "engine/Transform.h"
#include "platform/HXR_EyeTracking.h"
#include "platform/HXR_MotionTracking.h"

void EyeRotationSetter::onFrame() {
  bool isTracking = false;
  hxr::EyeTrackingState state;
  HXR_MotionTracking::GetEyeTrackingState(isTracking, state);
  engine::Vector3 direction = engine::Vector3::forward();
  if (isTracking) HXR_EyeTracking::GetCombineEyeGazeVector(direction);
  engine::SceneObject* point = gazePoint.get();
  if (!point) return;
  point->transform().setLocalPosition(direction);
  // A gaze point on the eye itself gives no direction: the eye keeps its rotation.
  transform().lookAt(point->transform().position(), engine::Vector3::up());
}
