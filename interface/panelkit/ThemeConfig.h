#pragma once
// The theme colours of the panels, and the colour roles their elements are tagged with. Authoring
// data: the application applies no theme at run time.
#include "engine/Math.h"
#include "engine/Operations.h"

struct ThemeConfig {
  engine::Color backgroundColor{1, 1, 1, 1};
  engine::Color primaryColor{1, 1, 1, 1};
  engine::Color primaryTextColor{0, 0, 0, 1};
  engine::Color secondaryColor{1, 1, 1, 1};
  engine::Color secondaryTextColor{0, 0, 0, 1};
  engine::Color secondaryColor_Alpha{1, 1, 1, 0.5f};
};

enum class ThemePresetType { Background = 0, Primary = 1, PrimaryText = 2, Secondary = 3, SecondaryText = 4, Secondary_Alpha = 5 };

template <>
struct engine::EnumNames<ThemePresetType> {
  static std::span<const std::pair<std::string_view, ThemePresetType>> get() {
    static const std::pair<std::string_view, ThemePresetType> names[] = {
        {"Background", ThemePresetType::Background},   {"Primary", ThemePresetType::Primary},
        {"PrimaryText", ThemePresetType::PrimaryText}, {"Secondary", ThemePresetType::Secondary},
        {"SecondaryText", ThemePresetType::SecondaryText}, {"Secondary_Alpha", ThemePresetType::Secondary_Alpha}};
    return names;
  }
};
