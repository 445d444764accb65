#pragma once
// A tag: scene objects that carry it are the avatar's bones under their standard names. It has no
// fields and does nothing.
#include "engine/Scene.h"

class StandardizedBoneName : public engine::Component {
  ENGINE_COMPONENT(StandardizedBoneName)
};
