/*
 * Colours tagged elements in one pass: Apply finds them, files each under its role in
 * themePresetDic and asks colorOf for the matching theme colour.
 */
#include "interface/panelkit/ThemeApplier.h"

#include "engine/panels/Image.h"
#include "engine/panels/Text.h"
#include "interface/panelkit/ThemePreset.h"

engine::Color ThemeApplier::colorOf(const ThemeConfig& theme, ThemePresetType role) {
  switch (role) {
    case ThemePresetType::Background: return theme.backgroundColor;
    case ThemePresetType::Primary: return theme.primaryColor;
    case ThemePresetType::PrimaryText: return theme.primaryTextColor;
    case ThemePresetType::Secondary: return theme.secondaryColor;
    case ThemePresetType::SecondaryText: return theme.secondaryTextColor;
    case ThemePresetType::Secondary_Alpha: return theme.secondaryColor_Alpha;
  }
  // Reached only by a value outside the enum, such as one cast from 6.
  return theme.backgroundColor;
}

int ThemeApplier::Apply() {
  // Emptied first, or a second Apply would list each element twice.
  themePresetDic.clear();
  int coloured = 0;
  for (ThemePreset* preset : object().getComponentsInChildren<ThemePreset>(true)) {
    themePresetDic[preset->pesetType].emplace_back(preset);
    const engine::Color color = colorOf(theme, preset->pesetType);
    // An image wins over a text on the same element. An element with neither is filed but not
    // counted, so three tagged elements of which one is bare give 2.
    if (auto* image = preset->getComponent<engine::Image>()) {
      image->setColor(color);
      ++coloured;
    } else if (auto* text = preset->getComponent<engine::Text>()) {
      text->setColor(color);
      ++coloured;
    }
  }
  return coloured;
}
