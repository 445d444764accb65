/*
 * Runs tweens: each is a shared state holding its timing and callbacks, and handles, the running
 * list and sequences refer to the same state. A factory fills the state and `start` lists it;
 * `update` then advances the listed states each frame and sweeps out the ended ones. Joining a
 * sequence takes a tween off the list, and from then on the sequence advances it. Callbacks may
 * start or kill tweens, so loops that can reach one run over copies and the finished flag is
 * checked again afterwards.
 */
#include "engine/tween/Tween.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/panels/CanvasGroup.h"
#include "engine/panels/Image.h"
#include "engine/tween/TweenRunner.h"

namespace engine {

namespace {

// The frame number keeps a new tween from moving in the frame that started it.
struct Running {
  std::shared_ptr<Tween::State> state;
  std::int64_t createdFrame;
};

// Main thread only, like every scene object.
std::vector<Running>& running() {
  static std::vector<Running> list;
  return list;
}

std::shared_ptr<Tween::State> make(std::string kind, Object* target, std::string targetName, double duration) {
  auto s = std::make_shared<Tween::State>();
  s->kind = std::move(kind);
  // A negative duration becomes 0, which completes on the first advance.
  s->duration = std::max(0.0, duration);
  if (target) {
    s->target = Ref<Object>(target);
    // Remembers that there was a target, so that a lost target can be told from none at all.
    s->hasTarget = true;
    s->targetName = std::move(targetName);
  }
  return s;
}

bool targetGone(const Tween::State& s) { return s.hasTarget && !s.target; }

// A finished tween lets go of its callbacks and parts: a callback that holds a handle to its own
// tween (or its sequence) would otherwise keep both alive for ever.
void release(Tween::State& s) {
  s.begin = nullptr;
  s.apply = nullptr;
  s.complete = nullptr;
  // Taking the list out first leaves this state without parts before the descent, so the recursion
  // ends even if a part leads back here.
  auto parts = std::move(s.parts);
  s.parts.clear();
  for (auto& [offset, part] : parts) {
    // Parts end with their sequence; their completion callbacks are dropped, not called.
    part->finished = true;
    release(*part);
  }
}

// The flag is set first, so a kill from within the callback returns at once. The callback runs
// last, after which this function no longer touches the state.
void finish(Tween::State& s) {
  s.finished = true;
  auto complete = std::move(s.complete);  // the callback may drop the last handle to this state
  release(s);
  if (complete) complete();
}

// Moves a tween to `time` seconds after its start (clamped to its end); completes it there.
void advanceTo(Tween::State& s, double time) {
  if (s.finished) return;
  // Checked before any callback, because `begin` and `apply` hold plain pointers to the target's
  // parts.
  if (targetGone(s)) {
    s.finished = true;
    release(s);
    return;
  }
  // The starting value is read at the first advance, not at creation, so a move appended to a
  // sequence starts where the previous part left the object.
  if (!s.started) {
    s.started = true;
    if (s.begin) s.begin();
  }
  // Frame times summed in floating point fall a hair short of round durations.
  constexpr double kSlack = 1e-9;
  // Ten steps of 0.1 add up to 0.9999999999999999; the slack lifts that to a duration of 1 instead
  // of costing another frame.
  if (time + kSlack >= s.duration) time = std::max(time, s.duration);
  s.elapsed = std::min(std::max(0.0, time), s.duration);
  if (s.kind == "sequence") {
    // A part's completion may kill the sequence or other parts: work on a copy of the list.
    const auto parts = s.parts;
    for (const auto& [offset, part] : parts) {
      if (s.finished) return;
      // With parts at 0 and 0.5, a sequence at 0.7 puts the second at 0.2. Parts follow the
      // sequence's clock, whatever their own unscaled setting; finished ones return at once.
      if (time >= offset) advanceTo(*part, time - offset);
    }
  } else if (s.apply) {
    // A zero duration goes straight to the end value instead of dividing by zero.
    const double t = s.duration > 0 ? s.elapsed / s.duration : 1.0;
    s.apply(evaluateEase(s.ease, static_cast<float>(t)));
  }
  // `apply` or a part's callback may already have killed this tween, which must not complete a
  // second time.
  if (time >= s.duration && !s.finished) finish(s);
}

void killState(Tween::State& s, bool complete) {
  if (s.finished) return;
  if (complete && !targetGone(s)) {
    // Jumping to the end still runs `begin`, `apply` and the completion callback, for a sequence
    // through all its remaining parts. Without `complete` the values stay where they are and no
    // callback runs.
    advanceTo(s, s.duration);
    return;
  }
  s.finished = true;
  release(s);
}

// Counts the tweens ended. A match stops the descent, so a matching sequence counts as one;
// otherwise its parts are searched. Killing a part leaves the sequence's duration unchanged, and
// its time passes as a gap.
int killMatching(Tween::State& s, const Object& target, bool complete) {
  if (s.finished) return 0;
  if (s.hasTarget && s.target.get() == &target) {
    killState(s, complete);
    return 1;
  }
  int n = 0;
  const auto parts = s.parts;  // a completion may end the sequence itself
  for (const auto& [offset, part] : parts) n += killMatching(*part, target, complete);
  return n;
}

}  // namespace

float evaluateEase(Ease ease, float t) {
  t = MathUtil::clamp01(t);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      // Two mirrored parabolas that meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
  }
  return t;
}

// This and the other setters do nothing on an empty handle. A new callback replaces the earlier
// one.
Tween& Tween::onComplete(std::function<void()> callback) {
  if (state_) state_->complete = std::move(callback);
  return *this;
}
Tween& Tween::setEase(Ease ease) {
  if (state_) state_->ease = ease;
  return *this;
}
Tween& Tween::setUnscaledTime(bool unscaled) {
  if (state_) state_->unscaled = unscaled;
  return *this;
}
Tween& Tween::setTarget(Object* target) {
  if (state_) {
    state_->target = Ref<Object>(target);
    // A null target unties the tween from any object's lifetime; the old name stays.
    state_->hasTarget = target != nullptr;
    if (auto* o = dynamic_cast<SceneObject*>(target)) state_->targetName = o->name();
  }
  return *this;
}
void Tween::kill(bool complete) {
  if (state_) killState(*state_, complete);
}
// A lost target reads as inactive at once, before `update` sweeps the tween out.
bool Tween::isActive() const { return state_ && !state_->finished && !targetGone(*state_); }
double Tween::elapsed() const { return state_ ? state_->elapsed : 0.0; }
double Tween::duration() const { return state_ ? state_->duration : 0.0; }
const std::string& Tween::kind() const {
  static const std::string none;
  return state_ ? state_->kind : none;
}

// Starts with no parts and a duration of 0. It survives until parts are added because `update`
// skips tweens created in the current frame.
Sequence::Sequence() : tween_(make("sequence", nullptr, {}, 0)) { Tweens::start(tween_); }

Sequence& Sequence::append(const Tween& part) {
  // Moves the start to the current end. Appending 1 s and 2 s, then joining 0.5 s, gives the
  // offsets 0, 1 and 1 and a duration of 3.
  lastStart_ = tween_.state()->duration;
  return join(part);
}

Sequence& Sequence::join(const Tween& part) {
  if (!part.state()) return *this;
  auto& s = *tween_.state();
  part.state()->inSequence = true;
  // A part belongs to its sequence alone; the runner no longer moves it on its own.
  std::erase_if(running(), [&](const Running& r) { return r.state == part.state(); });
  s.parts.emplace_back(lastStart_, part.state());
  s.duration = std::max(s.duration, lastStart_ + part.state()->duration);
  return *this;
}

Sequence& Sequence::appendInterval(double seconds) {
  tween_.state()->duration += std::max(0.0, seconds);
  // A part joined after the interval starts at its end.
  lastStart_ = tween_.state()->duration;
  return *this;
}

void Tweens::init() { TweenRunner::ensure(); }

void Tweens::start(const Tween& tween) {
  init();
  running().push_back({tween.state(), Time::frameCount()});
}

Tween Tweens::move(Transform& transform, const Vector3& target, double duration) {
  auto s = make("move", &transform.object(), transform.object().name(), duration);
  // Shared storage: `begin` writes the start value and `apply` reads it, even when the functions
  // are copied.
  auto from = std::make_shared<Vector3>();
  Transform* t = &transform;
  s->begin = [t, from] { *from = t->position(); };
  s->apply = [t, from, target](float k) { t->setPosition(Vector3::lerpUnclamped(*from, target, k)); };
  Tween tween(s);
  start(tween);
  return tween;
}

Tween Tweens::localMove(Transform& transform, const Vector3& target, double duration) {
  auto s = make("local move", &transform.object(), transform.object().name(), duration);
  auto from = std::make_shared<Vector3>();
  Transform* t = &transform;
  s->begin = [t, from] { *from = t->localPosition(); };
  s->apply = [t, from, target](float k) { t->setLocalPosition(Vector3::lerpUnclamped(*from, target, k)); };
  Tween tween(s);
  start(tween);
  return tween;
}

Tween Tweens::localMoveX(Transform& transform, float x, double duration) {
  auto s = make("local move x", &transform.object(), transform.object().name(), duration);
  auto from = std::make_shared<float>();
  Transform* t = &transform;
  s->begin = [t, from] { *from = t->localPosition().x; };
  s->apply = [t, from, x](float k) {
    // Reads the position afresh and changes only x, so other code can move y and z meanwhile.
    Vector3 p = t->localPosition();
    p.x = MathUtil::lerpUnclamped(*from, x, k);
    t->setLocalPosition(p);
  };
  Tween tween(s);
  start(tween);
  return tween;
}

Tween Tweens::scale(Transform& transform, const Vector3& target, double duration) {
  auto s = make("scale", &transform.object(), transform.object().name(), duration);
  auto from = std::make_shared<Vector3>();
  Transform* t = &transform;
  s->begin = [t, from] { *from = t->localScale(); };
  s->apply = [t, from, target](float k) { t->setLocalScale(Vector3::lerpUnclamped(*from, target, k)); };
  Tween tween(s);
  start(tween);
  return tween;
}

Tween Tweens::fade(Image& image, float alpha, double duration) {
  // The target is the image, not its scene object, so `kill` must be given the image to match.
  auto s = make("fade", &image, image.object().name(), duration);
  auto from = std::make_shared<float>();
  Image* i = &image;
  s->begin = [i, from] { *from = i->color().a; };
  s->apply = [i, from, alpha](float k) {
    // Only alpha is written back changed; a colour set during the fade is kept.
    Color c = i->color();
    c.a = MathUtil::lerpUnclamped(*from, alpha, k);
    i->setColor(c);
  };
  Tween tween(s);
  start(tween);
  return tween;
}

Tween Tweens::fade(CanvasGroup& group, float alpha, double duration) {
  auto s = make("fade", &group, group.object().name(), duration);
  auto from = std::make_shared<float>();
  CanvasGroup* g = &group;
  s->begin = [g, from] { *from = g->alpha(); };
  s->apply = [g, from, alpha](float k) { g->setAlpha(MathUtil::lerpUnclamped(*from, alpha, k)); };
  Tween tween(s);
  start(tween);
  return tween;
}

Tween Tweens::timer(double duration) {
  // Without `apply` it only counts time and then calls its completion callback.
  Tween tween(make("timer", nullptr, {}, duration));
  start(tween);
  return tween;
}

Tween Tweens::value(std::function<float()> get, std::function<void(float)> set, float target, double duration,
                    std::string kind) {
  // There is no target here, so whatever `get` and `set` use must outlive the tween unless
  // `setTarget` ties it to an object.
  auto s = make(std::move(kind), nullptr, {}, duration);
  auto from = std::make_shared<float>();
  s->begin = [get, from] { *from = get(); };
  s->apply = [set, from, target](float k) { set(MathUtil::lerpUnclamped(*from, target, k)); };
  Tween tween(s);
  start(tween);
  return tween;
}

int Tweens::kill(const Object& target, bool complete) {
  int n = 0;
  const auto list = running();
  for (const auto& r : list) n += killMatching(*r.state, target, complete);
  return n;
}

int Tweens::killAll(bool complete) {
  int n = 0;
  // Tweens started by completion callbacks are not in this copy and keep running.
  const auto list = running();
  for (const auto& r : list)
    if (!r.state->finished) {
      killState(*r.state, complete);
      ++n;
    }
  return n;
}

std::vector<Tween> Tweens::active() {
  std::vector<Tween> out;
  // Parts of sequences are not listed; only their sequence is.
  for (const auto& r : running())
    if (!r.state->finished && !targetGone(*r.state)) out.emplace_back(r.state);
  return out;
}

void Tweens::update(double delta, double unscaledDelta) {
  const std::int64_t frame = Time::frameCount();
  // Callbacks may start or kill tweens: run over a copy (kept between frames, so that it allocates
  // nothing once it has held the most tweens); tweens started now wait for the next frame.
  static std::vector<Running> list;
  list.assign(running().begin(), running().end());
  for (const auto& r : list) {
    // A tween started in frame 10 first moves in frame 11.
    if (r.createdFrame >= frame) continue;
    Tween::State& s = *r.state;
    if (s.finished) continue;
    advanceTo(s, s.elapsed + (s.unscaled ? unscaledDelta : delta));
  }
  // Drops the references, so that ended states are not kept alive until the next frame; the
  // capacity stays.
  list.clear();
  std::erase_if(running(), [](const Running& r) {
    // A tween whose target is gone leaves here without completing.
    if (!r.state->finished && !targetGone(*r.state)) return false;
    release(*r.state);
    return true;
  });
}

void Tweens::forgetAll() {
  auto list = std::move(running());
  running().clear();
  for (auto& r : list) {
    // No completion callback runs, and handles still held read as inactive.
    r.state->finished = true;
    release(*r.state);
  }
}

}  // namespace engine
