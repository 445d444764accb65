/*
 * Each overload asks the current headset backend for the feature at `node_`, reads into a local
 * XrFeatureValue and takes its own part of it. The caller's value is assigned only after a
 * successful read.
 */
#include "platform/XrInputDevice.h"

bool XrInputDevice::TryGetFeatureValue(XrFeature feature, engine::Vector2& value) const {
  XrFeatureValue read;
  if (!HeadsetBackend::current().readFeature(node_, feature, read)) return false;
  value = {read.x, read.y};
  return true;
}

bool XrInputDevice::TryGetFeatureValue(XrFeature feature, float& value) const {
  XrFeatureValue read;
  if (!HeadsetBackend::current().readFeature(node_, feature, read)) return false;
  value = read.x;
  return true;
}

bool XrInputDevice::TryGetFeatureValue(XrFeature feature, bool& value) const {
  XrFeatureValue read;
  if (!HeadsetBackend::current().readFeature(node_, feature, read)) return false;
  value = read.pressed;
  return true;
}
