#pragma once
// A panel image that shows a texture: the video of the stream. It keeps the texture, the texture
// rectangle (a height of -1 shows it upside down) and its own panel rectangle.
#include "engine/Scene.h"
#include "stream/StreamRect.h"
#include "stream/webrtc/VideoFrame.h"

namespace ZEDStreaming {

struct UvRect {
  float x = 0, y = 0, width = 1, height = 1;
};

class StreamImage : public engine::Component {
  ENGINE_COMPONENT(StreamImage)
 public:
  // The screen, in pixels, for an image whose parent is not a panel rectangle.
  static constexpr float kScreenWidth = 1920, kScreenHeight = 1080;

  const VideoTexture& texture() const { return texture_; }
  void setTexture(VideoTexture texture) { texture_ = std::move(texture); }
  UvRect uvRect;
  StreamRect& rect() {
    if (StreamRect* r = object().getComponent<StreamRect>()) return *r;
    return object().addComponent<StreamRect>();
  }

 private:
  VideoTexture texture_;
};

}  // namespace ZEDStreaming
