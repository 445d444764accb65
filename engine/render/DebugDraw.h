#pragma once
// Lines drawn for the development view: each call records one line, with its colour, in a ring of
// the last kCapacity lines (nothing is shown on this machine; tests and tools read them back).
#include <array>
#include <cstddef>

#include "engine/Math.h"

namespace engine {

class DebugDraw {
 public:
  static constexpr std::size_t kCapacity = 64;
  struct Line {
    Vector3 from;
    Vector3 to;
    Color color;
  };

  static void line(const Vector3& from, const Vector3& to, const Color& color) {
    Ring& r = ring();
    r.lines[r.next] = {from, to, color};
    r.next = (r.next + 1) % kCapacity;
    if (r.count < kCapacity) ++r.count;
  }
  // The i-th most recent line (0: the last one drawn); false when fewer were drawn.
  static bool recent(std::size_t i, Line& out) {
    const Ring& r = ring();
    if (i >= r.count) return false;
    out = r.lines[(r.next + kCapacity - 1 - i) % kCapacity];
    return true;
  }
  static void clear() { ring() = Ring{}; }

 private:
  struct Ring {
    std::array<Line, kCapacity> lines{};
    std::size_t next = 0;
    std::size_t count = 0;
  };
  static Ring& ring() {
    static Ring r;
    return r;
  }
};

}  // namespace engine
