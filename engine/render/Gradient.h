/*
 * Stores colour and alpha as two separate key lists in fixed arrays and blends each on its own.
 * The constructors and factories go through `setKeys`, and `evaluate` searches both lists and
 * joins the results. The counts say which array entries are in use, so reading and comparing stop
 * there.
 */
#pragma once
// A colour gradient: colour keys and alpha keys at times in [0, 1], blended linearly; before the
// first key and after the last the end key holds. Up to eight keys of each kind, held inline.
#include <array>
#include <cstddef>
#include <initializer_list>

#include "engine/Math.h"

namespace engine {

class Gradient {
 public:
  static constexpr std::size_t kMaxKeys = 8;
  struct ColorKey {
    Color color;
    float time;
  };
  struct AlphaKey {
    float alpha;
    float time;
  };

  Gradient() { setKeys({{Color::white(), 0}, {Color::white(), 1}}, {{1, 0}, {1, 1}}); }
  Gradient(std::initializer_list<ColorKey> colors, std::initializer_list<AlphaKey> alphas) { setKeys(colors, alphas); }
  // Alpha is passed as its own keys because `evaluate` ignores the alpha inside the colour keys.
  static Gradient solid(const Color& c) { return Gradient({{c, 0}, {c, 1}}, {{c.a, 0}, {c.a, 1}}); }
  // From `from` at 0 to `to` at 1, alpha included.
  static Gradient between(const Color& from, const Color& to) {
    return Gradient({{from, 0}, {to, 1}}, {{from.a, 0}, {to.a, 1}});
  }

  // Keys in time order; extra keys beyond kMaxKeys are dropped.
  void setKeys(std::initializer_list<ColorKey> colors, std::initializer_list<AlphaKey> alphas) {
    // Only the counts are reset; older keys may remain in the arrays beyond them. The keys are not
    // sorted here, and `evaluate` relies on their order.
    colorCount_ = alphaCount_ = 0;
    for (const auto& k : colors)
      if (colorCount_ < kMaxKeys) colors_[colorCount_++] = k;
    for (const auto& k : alphas)
      if (alphaCount_ < kMaxKeys) alphas_[alphaCount_++] = k;
  }

  Color evaluate(float t) const {
    // Without colour keys the result is white, and without alpha keys it is opaque.
    Color c = Color::white();
    if (colorCount_ > 0) {
      c = colors_[0].color;
      // Testing the last key first settles a single-key list for times at or after that key, and
      // means the search below only runs for earlier times.
      if (t >= colors_[colorCount_ - 1].time) {
        c = colors_[colorCount_ - 1].color;
      } else {
        for (std::size_t i = 1; i < colorCount_; ++i)
          if (t < colors_[i].time) {
            if (t > colors_[i - 1].time) {
              const float span = colors_[i].time - colors_[i - 1].time;
              // With keys at 0.2 and 0.6, t = 0.3 gives the weight 0.1 / 0.4 = 0.25.
              c = Color::lerp(colors_[i - 1].color, colors_[i].color, span > 0 ? (t - colors_[i - 1].time) / span : 0);
            }
            break;
          }
      }
    }
    float a = 1;
    if (alphaCount_ > 0) {
      a = alphas_[0].alpha;
      if (t >= alphas_[alphaCount_ - 1].time) {
        a = alphas_[alphaCount_ - 1].alpha;
      } else {
        for (std::size_t i = 1; i < alphaCount_; ++i)
          if (t < alphas_[i].time) {
            if (t > alphas_[i - 1].time) {
              const float span = alphas_[i].time - alphas_[i - 1].time;
              a = MathUtil::lerp(alphas_[i - 1].alpha, alphas_[i].alpha, span > 0 ? (t - alphas_[i - 1].time) / span : 0);
            }
            break;
          }
      }
    }
    // Replaces whatever alpha the colour blend produced.
    c.a = a;
    return c;
  }

  // Compares keys exactly, not the colours they produce: two gradients that look the same but have
  // different keys are unequal.
  bool operator==(const Gradient& o) const {
    if (colorCount_ != o.colorCount_ || alphaCount_ != o.alphaCount_) return false;
    for (std::size_t i = 0; i < colorCount_; ++i)
      if (!(colors_[i].color == o.colors_[i].color) || colors_[i].time != o.colors_[i].time) return false;
    for (std::size_t i = 0; i < alphaCount_; ++i)
      if (alphas_[i].alpha != o.alphas_[i].alpha || alphas_[i].time != o.alphas_[i].time) return false;
    return true;
  }

 private:
  std::array<ColorKey, kMaxKeys> colors_{};
  std::array<AlphaKey, kMaxKeys> alphas_{};
  std::size_t colorCount_ = 0;
  std::size_t alphaCount_ = 0;
};

}  // namespace engine
