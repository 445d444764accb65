/*
 * Estimates a text's width from its character count and writes it to the rectangle, leaving the
 * size alone when either component is missing.
 */
#include "engine/layout/ContentSizeFitter.h"

#include "engine/canvas/PanelRect.h"
#include "engine/panels/Text.h"

namespace engine {

float ContentSizeFitter::preferredWidth(const std::string& text, int fontSize) {
  std::size_t points = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx): "né" is three bytes but two characters, 20 wide at
  // size 20.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++points;
  return static_cast<float>(points) * static_cast<float>(fontSize) * 0.5f;
}

void ContentSizeFitter::fit() {
  auto* rect = getComponent<PanelRect>();
  auto* text = getComponentInChildren<Text>(true);
  if (!rect || !text) return;
  if (fitWidth) rect->size.x = preferredWidth(text->text(), text->fontSize());
  if (fitHeight) rect->size.y = static_cast<float>(text->fontSize());
}

}  // namespace engine
