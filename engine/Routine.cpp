/*
 * Builds the wait that each co_await stores in the routine's promise; timed waits carry an
 * absolute deadline, so waitSeconds(0.5) called at game time 2.0 gives until = 2.5.
 */
#include "engine/Routine.h"

#include "engine/Engine.h"

namespace engine {
namespace detail {

void WaitAwaiter::await_suspend(Routine::Handle h) {
  // Stamped when the routine suspends, not when the awaiter was built; 0 is used when no engine
  // exists.
  wait.sinceFrame = Engine::exists() ? Engine::current().time().frameCount : 0;
  h.promise().wait = std::move(wait);
}

}  // namespace detail

detail::WaitAwaiter nextFrame() { return {Routine::Wait{Routine::Wait::Kind::Frame, 0.0, {}, 0}}; }

detail::WaitAwaiter waitSeconds(double gameSeconds) {
  return {Routine::Wait{Routine::Wait::Kind::GameTime, Time::gameTime() + gameSeconds, {}, 0}};
}

detail::WaitAwaiter waitRealSeconds(double realSeconds) {
  return {Routine::Wait{Routine::Wait::Kind::RealTime, Time::unscaledTime() + realSeconds, {}, 0}};
}

detail::WaitAwaiter waitUntil(std::function<bool()> condition) {
  return {Routine::Wait{Routine::Wait::Kind::Condition, 0.0, std::move(condition), 0}};
}

}  // namespace engine
