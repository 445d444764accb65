#pragma once
// A component of the voice panels' family that the scene places but that does nothing itself.
#include "engine/Scene.h"

class VoiceControl : public engine::Component {
  ENGINE_COMPONENT(VoiceControl)
};
