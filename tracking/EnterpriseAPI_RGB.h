#pragma once
// The colour camera adapter: the one owner of the headset's colour camera. Other components read
// its capture size through `Ins`.
#include "engine/Scene.h"

class EnterpriseAPI_RGB : public engine::Component {
  ENGINE_COMPONENT(EnterpriseAPI_RGB)
 public:
  static EnterpriseAPI_RGB* Ins;

  int width = 2048;
  int height = 768;

 protected:
  void onCreated() override { Ins = this; }
  void onDestroyed() override {
    if (Ins == this) Ins = nullptr;
  }
};
