#pragma once
// A camera: what it sees and how points map between the world and its image. Screen points are in
// pixels with (0, 0) at the lower left of the image; a screen point's z is the distance in front
// of the camera along its forward axis. A camera with a target texture draws into it and takes its
// pixel size from it; otherwise it has the screen's size.
#include <memory>
#include <vector>

#include "engine/Scene.h"
#include "engine/physics/Ray.h"
#include "engine/render/Texture.h"

namespace engine {

class Camera : public Component {
  ENGINE_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height in world units
  float depth = 0;               // drawing order among cameras
  bool isMainCamera = false;     // the camera that `main` finds
  std::shared_ptr<Texture> targetTexture;

  // The image size without a target texture.
  void setScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
  }
  int pixelWidth() const { return targetTexture ? targetTexture->width : screenWidth_; }
  int pixelHeight() const { return targetTexture ? targetTexture->height : screenHeight_; }
  float aspect() const;

  Vector3 worldToScreenPoint(const Vector3& world) const;
  // The ray from the near plane through the pixel (x, y); its direction is unit length.
  Ray screenPointToRay(const Vector2& screen) const;
  // The world point at `screen` (x, y) and distance screen.z in front of the camera.
  Vector3 screenToWorldPoint(const Vector3& screen) const;

  // The first enabled, active camera marked as the main one, or null.
  static Camera* main();
  static const std::vector<Camera*>& all();

 protected:
  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

 private:
  int screenWidth_ = 1920;
  int screenHeight_ = 1080;
};

}  // namespace engine
