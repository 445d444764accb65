/*
 * Passes the predicted head-pose query to the current backend and returns its result code
 * unchanged.
 */
#include "platform/HXR_System.h"

#include "platform/HeadsetBackend.h"

int HXR_System::GetPredictedMainSensorStateNew(hxr::SensorState& state, int& frameIndex) {
  return HeadsetBackend::current().predictedMainSensorState(state, frameIndex);
}
