#pragma once
// The vendor's composition layer: an overlay drawn by the compositor from an Android surface that
// the layer owns. The camera preview draws into that surface. Here the surface is only a handle.
#include "engine/Scene.h"
#include "platform/HxrCameraTypes.h"

class HXR_CompositionLayer : public engine::Component {
  ENGINE_COMPONENT(HXR_CompositionLayer)
 public:
  AndroidSurface externalAndroidSurfaceObject = 0;

 protected:
  void onCreated() override { externalAndroidSurfaceObject = reinterpret_cast<AndroidSurface>(this); }
};
