#pragma once
// Tweens: a value carried from where it is to a target over a duration, by an easing curve,
// driven by the frame loop (see TweenRunner). A tween takes its start value in the first frame it
// runs, so a tween made while another is moving the same value starts from wherever that one left
// it. A tween with a target dies with it: once the target object is destroyed the tween is killed
// without completing. Sequences run parts one after another or together, each with its own
// completion callback.
//
//   Tweens::localMove(rect.transform(), {0, 0, 0}, 0.4);
//   Tweens::timer(3.0).onComplete([this] { scene().destroy(object()); });
//
// Killing is safe at any time, also from inside a completion callback of the same or another tween.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Transform;
class Image;
class CanvasGroup;

enum class Ease { Linear, OutQuad, InOutQuad };
// What a tween library applies when none is chosen: fast at first, slowing into the target.
constexpr Ease kDefaultEase = Ease::OutQuad;
float evaluateEase(Ease ease, float t);

class Tween {
 public:
  struct State;

  Tween() = default;
  explicit Tween(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Called once when the tween reaches its end (or is killed with completing).
  Tween& onComplete(std::function<void()> callback);
  Tween& setEase(Ease ease);
  // Unscaled time: the tween runs on real frame time, through pauses of game time.
  Tween& setUnscaledTime(bool unscaled);
  Tween& setTarget(Object* target);

  // Stops the tween; with `complete` it first jumps to its end values and runs its completion.
  void kill(bool complete = false);
  // Not yet finished nor killed.
  bool isActive() const;
  double elapsed() const;
  double duration() const;
  const std::string& kind() const;
  explicit operator bool() const { return state_ != nullptr; }

  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

struct Tween::State {
  std::string kind;        // "move", "fade", "timer", "sequence", ...
  std::string targetName;  // for the console
  Ref<Object> target;
  bool hasTarget = false;
  double duration = 0;
  double elapsed = 0;
  Ease ease = kDefaultEase;
  bool unscaled = false;
  bool started = false;
  bool finished = false;  // completed or killed
  bool inSequence = false;
  // Takes the start value (first frame) and applies the eased fraction 0..1.
  std::function<void()> begin;
  std::function<void(float)> apply;
  std::function<void()> complete;
  // Sequence parts: start offsets and their tweens.
  std::vector<std::pair<double, std::shared_ptr<State>>> parts;
};

// A sequence under construction: parts appended after the last, or joined to start with it.
class Sequence {
 public:
  Sequence();
  Sequence& append(const Tween& part);
  // Starts with the part appended last (or at 0 in an empty sequence).
  Sequence& join(const Tween& part);
  Sequence& appendInterval(double seconds);
  Tween& tween() { return tween_; }
  operator Tween&() { return tween_; }

 private:
  Tween tween_;
  double lastStart_ = 0;
};

class Tweens {
 public:
  // Makes sure the runner exists in the current scene (the library's start with default settings).
  static void init();

  static Tween move(Transform& transform, const Vector3& target, double duration);
  static Tween localMove(Transform& transform, const Vector3& target, double duration);
  static Tween localMoveX(Transform& transform, float x, double duration);
  static Tween scale(Transform& transform, const Vector3& target, double duration);
  static Tween fade(Image& image, float alpha, double duration);
  static Tween fade(CanvasGroup& group, float alpha, double duration);
  // Nothing moves; the completion runs after `duration`.
  static Tween timer(double duration);
  // Carries any float from its value at start to `target`.
  static Tween value(std::function<float()> get, std::function<void(float)> set, float target, double duration,
                     std::string kind = "value");

  // Kills every tween whose target is `target` (with or without completing); the number killed.
  static int kill(const Object& target, bool complete = false);
  static int killAll(bool complete = false);
  static std::vector<Tween> active();

  // Runner side: moves every tween on by this frame's time.
  static void update(double delta, double unscaledDelta);
  static void start(const Tween& tween);
  static void forgetAll();
};

}  // namespace engine
