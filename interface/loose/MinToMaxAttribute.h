#pragma once
// A field attribute for the authoring tools: a range with a lower and an optional upper bound and
// the name shown for the lower one. It has no effect while the application runs.
#include <optional>
#include <string>

struct MinToMaxAttribute {
  float min = 0;
  std::optional<float> max;
  std::string minName = "$Min";

  explicit MinToMaxAttribute(std::string name = {}) : minName(name.empty() ? "$Min" : std::move(name)) {}
  MinToMaxAttribute(float maxValue, std::string name) : min(0), max(maxValue), minName(std::move(name)) {}
  MinToMaxAttribute(float minValue, float maxValue, std::string name)
      : min(minValue), max(maxValue), minName(std::move(name)) {}
};
