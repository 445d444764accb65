#pragma once
// What the enterprise service's colour-camera calls exchange with the application.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum HXRCaptureRenderMode : std::int32_t {
  HXRCapture_RenderMode_LEFT = 0,
  HXRCapture_RenderMode_RIGHT = 1,
  HXRCapture_RenderMode_3D = 2,
  HXRCapture_RenderMode_Interlace = 3,
};

// The descriptor handed to the frame callback, beside the pixels in the registered buffer.
struct Frame {
  int width = 0;
  int height = 0;
  std::uint64_t frameNumber = 0;  // counts every frame the service delivered since it was made
  std::int64_t timestampNs = 0;   // steady clock of the service
};

// Text settings and open options, in the order the caller gives them.
using CameraSettings = std::vector<std::pair<std::string, std::string>>;

// Called on the service's thread once per frame, after the frame was written into the buffer.
using FrameCallback = std::function<void(const Frame&)>;

// A handle of an Android surface that the service can draw a preview into.
using AndroidSurface = std::uintptr_t;
