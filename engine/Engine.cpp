/*
 * Drives the frame loop: a step advances time, takes in outside work and input, walks the scene's
 * components for their hooks, runs due routines and delayed calls, and flushes destroys last.
 * Hooks can change these lists while they are walked, so loops index up to a count taken
 * beforehand, work on copies, or clear an entry's owner and erase it later. A routine or delayed
 * call whose owner has become null is dropped. The live engine registers itself in a global that
 * current() reads.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/HttpRequest.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Operations.h"
#include "engine/input/BasicInput.h"
#include "engine/input/InputSystem.h"

namespace engine {
namespace {

Engine* currentEngine = nullptr;

std::int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Game time compares with a little slack so that n frames of 1/60 s reach n/60 s.
constexpr double kTimeSlack = 1e-9;

}  // namespace

Engine::Engine() : startedAtNs_(steadyNowNs()) {
  // Thrown before currentEngine is set. A constructor that throws gets no destructor call, so the
  // engine already there stays registered.
  if (currentEngine) throw std::logic_error("an engine already exists");
  currentEngine = this;
  markMainThread();
  discardPostedWork();
  InputSystem::resetDevices();
  BasicInput::releaseAll();
}

Engine::~Engine() {
  // Hooks that run during shutdown may still call current(), so the pointer is cleared only
  // afterwards.
  shutdown();
  currentEngine = nullptr;
}

Engine& Engine::current() {
  if (!currentEngine) throw std::logic_error("no engine");
  return *currentEngine;
}

bool Engine::exists() { return currentEngine != nullptr; }

double Engine::realtimeSinceStartup() const { return static_cast<double>(steadyNowNs() - startedAtNs_) * 1e-9; }

void Engine::guarded(Component& component, const char* hook, void (Component::*fn)()) {
  try {
    (component.*fn)();
  } catch (const std::exception& e) {
    Log::exception(e, fmt::format("{}.{} on {}", component.typeName(), hook, component.object().path()));
  } catch (...) {
    Log::write(LogType::Exception, "unknown exception",
               fmt::format("{}.{} on {}", component.typeName(), hook, component.object().path()));
  }
}

void Engine::step(double unscaledDelta) {
  advanceTime(unscaledDelta);
  runPostedWork();
  HttpRequest::pumpAll();
  // A source may add another; the frame works on a copy kept between frames, so it allocates
  // nothing once it has seen every source.
  eventSourcesNow_.assign(eventSources_.begin(), eventSources_.end());
  for (auto& source : eventSourcesNow_) {
    try {
      source();
    } catch (const std::exception& e) {
      Log::exception(e, "platform events");
    }
  }
  InputSystem::update();
  runStarts();
  runFixedSteps();
  runPass("onFrame", &Component::onFrame);
  runRoutines();
  runDelayedCalls();
  runPass("onAfterFrame", &Component::onAfterFrame);
  runPass("onGui", &Component::onGui);
  scene_.flushDestroys();
}

void Engine::stepFrames(int count, double unscaledDelta) {
  for (int i = 0; i < count; ++i) step(unscaledDelta);
}

void Engine::advanceTime(double unscaledDelta) {
  if (unscaledDelta < 0) unscaledDelta = 0;
  time_.frameCount += 1;
  time_.unscaledDelta = unscaledDelta;
  // The cap applies before the scale: a frame of 0.5 s with largestDelta 0.1 and timeScale 2 gives
  // a delta of 0.2, while unscaledTime grows by the full 0.5.
  time_.delta = std::min(unscaledDelta, time_.largestDelta) * time_.timeScale;
  time_.gameTime += time_.delta;
  time_.unscaledTime += unscaledDelta;
}

void Engine::runStarts() {
  const auto& order = scene_.componentsInOrder();
  const std::size_t count = order.size();
  for (std::size_t i = 0; i < count && i < order.size(); ++i) {
    Component* c = order[i].get();
    // A component that is disabled or inactive now stays unstarted and is looked at again in later
    // frames.
    if (!c || c->started_ || !c->created_ || !c->isActiveAndEnabled()) continue;
    // Set before the hook, so an onStart that throws is not run again next frame.
    c->started_ = true;
    guarded(*c, "onStart", &Component::onStart);
  }
}

// Time left over is carried to the next frame: with a fixedStep of 0.02 and a delta of 0.05, two
// steps run and 0.01 stays in the accumulator.
void Engine::runFixedSteps() {
  fixedAccumulator_ += time_.delta;
  time_.inFixedStep = true;
  while (fixedAccumulator_ + kTimeSlack >= time_.fixedStep) {
    fixedAccumulator_ -= time_.fixedStep;
    runPass("onFixedStep", &Component::onFixedStep);
  }
  // The slack can let a step run a hair early, which leaves a remainder just below zero.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
  time_.inFixedStep = false;
}

void Engine::runPass(const char* hook, void (Component::*fn)()) {
  // Only components that had their first-frame call take part; those added during the pass wait.
  const auto& order = scene_.componentsInOrder();
  const std::size_t count = order.size();
  // Indexing survives a hook that adds components and makes the list reallocate. Activity is
  // tested at each turn, so a component disabled by an earlier hook of the same pass is skipped.
  for (std::size_t i = 0; i < count && i < order.size(); ++i) {
    Component* c = order[i].get();
    if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
    guarded(*c, hook, fn);
  }
}

// Takes the coroutine handle over from the Routine, so the engine must destroy it exactly once:
// here, in runRoutines or in shutdown.
RoutineHandle Engine::startRoutine(Component& owner, Routine routine) {
  Routine::Handle handle = routine.release();
  if (!handle) return {};
  RoutineHandle id{nextRoutineId_++};
  routines_.push_back({id, Ref<Component>(&owner), handle});
  // Runs at once up to its first wait. The vector may grow meanwhile: find it again afterwards.
  RunningRoutine copy = routines_.back();
  // A routine that has finished or failed, or whose object is inactive, is destroyed at once, and
  // its id then reports not running. During a routine pass this erases only entries past that
  // pass's count, so its indices hold.
  if (!owner.object().activeInHierarchy() || !resume(copy)) {
    auto it = std::find_if(routines_.begin(), routines_.end(), [id](const RunningRoutine& r) { return r.id == id; });
    if (it != routines_.end()) {
      it->handle.destroy();
      routines_.erase(it);
    }
  }
  return id;
}

// Callers pass a copy, since the coroutine may start other routines and make routines_ reallocate.
// The handle is not destroyed here; on false the caller sees to that.
bool Engine::resume(RunningRoutine& routine) {
  routine.handle.promise().wait = {};
  routine.handle.resume();
  if (auto failure = routine.handle.promise().failure) {
    routine.handle.promise().failure = nullptr;
    const std::string where = routine.owner ? fmt::format("routine of {} on {}", routine.owner->typeName(),
                                                          routine.owner->object().path())
                                            : std::string("routine");
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      Log::exception(e, where);
    } catch (...) {
      Log::write(LogType::Exception, "unknown exception", where);
    }
    return false;
  }
  return !routine.handle.done();
}

// A routine may stop itself this way: its frame stays allocated while it is still executing and is
// freed later, by the sweep in runRoutines.
void Engine::stopRoutine(RoutineHandle handle) {
  auto it = std::find_if(routines_.begin(), routines_.end(), [&](const RunningRoutine& r) { return r.id == handle; });
  if (it == routines_.end()) return;
  // Marked, not erased: the routine pass may be iterating. A null owner drops it there.
  it->owner.reset();
}

void Engine::stopRoutinesOf(const Component& owner) {
  for (auto& r : routines_)
    if (r.owner.get() == &owner) r.owner.reset();
}

bool Engine::routineRunning(RoutineHandle handle) const {
  return std::any_of(routines_.begin(), routines_.end(),
                     [&](const RunningRoutine& r) { return r.id == handle && r.owner; });
}

void Engine::runRoutines() {
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
    RunningRoutine r = routines_[i];
    if (!r.owner) continue;
    const Routine::Wait& wait = r.handle.promise().wait;
    // A wait begun in this frame is not due before the next one, so a routine started in onFrame
    // does not advance twice in one frame.
    if (wait.sinceFrame >= time_.frameCount) continue;
    bool due = false;
    switch (wait.kind) {
      case Routine::Wait::Kind::None:
      case Routine::Wait::Kind::Frame: due = true; break;
      case Routine::Wait::Kind::GameTime: due = time_.gameTime + kTimeSlack >= wait.until; break;
      case Routine::Wait::Kind::RealTime: due = time_.unscaledTime + kTimeSlack >= wait.until; break;
      case Routine::Wait::Kind::Condition:
        try {
          due = !wait.condition || wait.condition();
        } catch (const std::exception& e) {
          Log::exception(e, "routine wait condition");
          // A condition that throws ends its routine: the cleared owner makes the sweep below
          // destroy it without resuming it.
          r.owner.reset();
          routines_[i].owner.reset();
          continue;
        }
        break;
    }
    if (!due) continue;
    if (!resume(r)) routines_[i].owner.reset();
  }
  // Drop what finished or was stopped (including routines started during this pass and already done).
  std::erase_if(routines_, [](RunningRoutine& r) {
    if (r.owner && !r.handle.done()) return false;
    r.handle.destroy();
    return true;
  });
}

// A negative delay counts as 0. The stored frame number holds even a zero delay back until a later
// frame.
void Engine::invoke(Component& owner, std::string_view operation, double delay) {
  delayedCalls_.push_back({Ref<Component>(&owner), std::string(operation), time_.gameTime + std::max(0.0, delay),
                           time_.frameCount, 0.0});
}

void Engine::invokeRepeating(Component& owner, std::string_view operation, double delay, double repeatRate) {
  // A period of 0 would fire every frame forever at one due time; such a schedule runs once.
  delayedCalls_.push_back({Ref<Component>(&owner), std::string(operation), time_.gameTime + std::max(0.0, delay),
                           time_.frameCount, std::max(0.0, repeatRate)});
}

void Engine::cancelInvoke(const Component& owner, std::string_view operation) {
  for (auto& call : delayedCalls_)
    if (call.owner.get() == &owner && call.operation == operation) call.owner.reset();
}

void Engine::cancelInvokesOf(const Component& owner) {
  for (auto& call : delayedCalls_)
    if (call.owner.get() == &owner) call.owner.reset();
}

bool Engine::isInvoking(const Component& owner, std::string_view operation) const {
  return std::any_of(delayedCalls_.begin(), delayedCalls_.end(), [&](const DelayedCall& c) {
    return c.owner.get() == &owner && c.operation == operation;
  });
}

// A repeating call runs at most once a frame and catches up in later ones: due at 1.0 with a
// period of 0.1, at game time 1.35 it runs once, is next due at 1.1, and so runs again next frame.
void Engine::runDelayedCalls() {
  // Calls made by a delayed call wait for a later frame, so take the due ones out first (into a
  // buffer kept between frames).
  std::vector<DelayedCall>& due = dueCalls_;
  due.clear();
  for (auto& call : delayedCalls_) {
    if (!call.owner || call.scheduledFrame >= time_.frameCount) continue;
    if (time_.gameTime + kTimeSlack >= call.due) {
      due.push_back(std::move(call));
      // Clearing the owner marks the moved-out entry for the erase below, whatever the move left
      // in it.
      call.owner.reset();
    }
  }
  std::erase_if(delayedCalls_, [](const DelayedCall& c) { return !c.owner; });
  // A repeating call keeps its cycle: the next one is due a period after this one was due, not
  // after the frame that ran it. It is scheduled before it runs, so it can cancel itself.
  for (const auto& call : due)
    if (call.repeat > 0)
      delayedCalls_.push_back({call.owner, call.operation, call.due + call.repeat, time_.frameCount, call.repeat});
  // Calls that fall into the same frame run by due time, and ties keep the order in which they
  // were scheduled.
  std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) { return a.due < b.due; });
  for (auto& call : due) {
    Component* c = call.owner.get();
    if (!c) continue;
    try {
      Operations::instance().call(*c, call.operation, {});
    } catch (const std::exception& e) {
      Log::exception(e, fmt::format("delayed call {}.{}", c->typeName(), call.operation));
    }
  }
}

void Engine::addFrameEventSource(std::function<void()> source) { eventSources_.push_back(std::move(source)); }

// Reaches created components even when they are disabled, and does not touch game time. The loop
// walks a copy because onPause may change the scene's list.
void Engine::setPaused(bool paused) {
  for (const auto& ref : std::vector<Ref<Component>>(scene_.componentsInOrder())) {
    Component* c = ref.get();
    if (!c || !c->created_) continue;
    try {
      c->onPause(paused);
    } catch (const std::exception& e) {
      Log::exception(e, fmt::format("{}.onPause", c->typeName()));
    }
  }
}

// The order matters: onQuit runs while the scene still exists, requests are aborted before the
// objects their callbacks may use are destroyed, and routine frames go after the scene. shutDown_
// is set first, so a hook that calls shutdown again returns at once.
void Engine::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  for (const auto& ref : std::vector<Ref<Component>>(scene_.componentsInOrder())) {
    Component* c = ref.get();
    if (c && c->created_ && !c->destroyRequested_) guarded(*c, "onQuit", &Component::onQuit);
  }
  HttpRequest::abortAll();
  scene_.destroyAll();
  for (auto& r : routines_) r.handle.destroy();
  routines_.clear();
  delayedCalls_.clear();
  discardPostedWork();
}

}  // namespace engine
