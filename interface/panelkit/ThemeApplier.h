#pragma once
// The authoring side of a theme: gathers the tagged elements below it by role and colours their
// image or text with the theme's colour for that role. Nothing calls it while the application runs;
// it is offered to the authoring tools (and the console).
#include <map>
#include <vector>

#include "engine/Scene.h"
#include "interface/panelkit/ThemeConfig.h"

class ThemePreset;

class ThemeApplier : public engine::Component {
  ENGINE_COMPONENT(ThemeApplier)
 public:
  ThemeConfig theme;
  std::map<ThemePresetType, std::vector<engine::Ref<ThemePreset>>> themePresetDic;
  bool applyOnValidate = true;

  static engine::Color colorOf(const ThemeConfig& theme, ThemePresetType role);
  // Gathers the tagged elements (inactive ones too) and colours each by its role; the number coloured.
  int Apply();

  static void describe(engine::OperationTable<ThemeApplier>& ops) { ops.add("Apply", &ThemeApplier::Apply); }
};
