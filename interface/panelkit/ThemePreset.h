#pragma once
// Tags the panel element it sits on with a colour role of the theme.
#include "engine/Scene.h"
#include "interface/panelkit/ThemeConfig.h"

class ThemePreset : public engine::Component {
  ENGINE_COMPONENT(ThemePreset)
 public:
  ThemePresetType pesetType = ThemePresetType::Background;
};
