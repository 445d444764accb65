#include "engine/Keyboard.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/Time.h"

namespace engine {

namespace {

constexpr std::size_t kKeyCount = static_cast<std::size_t>(KeyCode::Escape) + 1;
constexpr std::int64_t kNotPressed = -1;

// Per key, the frame in which it is down. Main thread only, like every other engine query.
std::array<std::int64_t, kKeyCount>& downFrames() {
  static std::array<std::int64_t, kKeyCount> frames = [] {
    std::array<std::int64_t, kKeyCount> a{};
    a.fill(kNotPressed);
    return a;
  }();
  return frames;
}

std::int64_t currentFrame() { return Engine::exists() ? Time::frameCount() : 0; }

}  // namespace

bool Keyboard::getKeyDown(KeyCode key) {
  std::int64_t& frame = downFrames()[static_cast<std::size_t>(key)];
  if (frame == kNotPressed) return false;
  const std::int64_t now = currentFrame();
  // A press whose frame has passed is forgotten, so that it cannot come back in a later engine.
  if (now > frame) frame = kNotPressed;
  return now == frame;
}

void Keyboard::press(KeyCode key) { downFrames()[static_cast<std::size_t>(key)] = currentFrame() + 1; }

void Keyboard::reset() { downFrames().fill(kNotPressed); }

std::optional<KeyCode> Keyboard::keyNamed(std::string_view name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (std::isalpha(c)) return static_cast<KeyCode>(std::toupper(c) - 'A');
    if (std::isdigit(c)) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
    return std::nullopt;
  }
  if (name == "Space") return KeyCode::Space;
  if (name == "Return") return KeyCode::Return;
  if (name == "Escape") return KeyCode::Escape;
  return std::nullopt;
}

}  // namespace engine
