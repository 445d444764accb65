#pragma once
// A time client's panel text, refreshed every frame from what its client reports (the estimate,
// the last offset and round trip), so that each client can be watched beside the others.
#include <functional>
#include <string>

#include "engine/Scene.h"
#include "engine/panels/Text.h"

class TimeSyncPanel : public engine::Component {
  ENGINE_COMPONENT(TimeSyncPanel)
 public:
  std::function<std::string()> describe;
  engine::Text* text = nullptr;

 protected:
  void onFrame() override {
    if (describe && text != nullptr) text->setText(describe());
  }
};
