#pragma once
// The collection-task list's request component. The settings facade writes the list's address
// into `url` before the first frame and on every edit of the server address.
#include <string>

#include "engine/Scene.h"

class GetHTTPData : public engine::Component {
  ENGINE_COMPONENT(GetHTTPData)
 public:
  static inline GetHTTPData* ins = nullptr;

  std::string url;

 protected:
  void onCreated() override { ins = this; }
  void onDestroyed() override {
    if (ins == this) ins = nullptr;
  }
};
