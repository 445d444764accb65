#pragma once
// The XR input device at a hand node, as the engine offers it: the controller's common features
// read by usage. Stands beside the engine because the headset backend feeds it.
#include "platform/HeadsetBackend.h"

class XrInputDevice {
 public:
  static XrInputDevice AtNode(XrNode node) { return XrInputDevice(node); }

  XrNode node() const { return node_; }
  // Each read returns whether the device reported the feature; the value is left as it was when not.
  bool TryGetFeatureValue(XrFeature feature, engine::Vector2& value) const;
  bool TryGetFeatureValue(XrFeature feature, float& value) const;
  bool TryGetFeatureValue(XrFeature feature, bool& value) const;

 private:
  explicit XrInputDevice(XrNode node) : node_(node) {}
  XrNode node_;
};
