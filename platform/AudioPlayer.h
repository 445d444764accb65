#pragma once
// The engine's audio player on a scene object: holds a clip and whether it plays. There is no
// sound output on this machine; playing only sets the flag.
#include <memory>

#include "engine/Scene.h"
#include "platform/AudioClip.h"

class AudioPlayer : public engine::Component {
  ENGINE_COMPONENT(AudioPlayer)
 public:
  std::shared_ptr<AudioClip> clip;
  bool playOnAwake = true;

  bool isPlaying() const { return playing_; }
  void Play() { playing_ = clip != nullptr; }
  void Stop() { playing_ = false; }

 protected:
  void onEnabled() override {
    if (playOnAwake) Play();
  }

 private:
  bool playing_ = false;
};
