#pragma once
// Routines: work spread over frames, written as C++ coroutines.
//
//   engine::Routine Blinker::blink() {
//     while (true) {
//       co_await engine::waitSeconds(0.5);     // game time
//       lamp_->toggle();
//     }
//   }
//   handle_ = startRoutine(blink());
//
// A routine runs at once up to its first wait. Each wait resumes it in the routine phase of a
// later frame (never the frame in which it began to wait): nextFrame() in the next one,
// waitSeconds(s) in the first frame whose game time reaches the start time + s, waitRealSeconds(s)
// likewise in unscaled time, waitUntil(condition) in the first frame in which the condition holds
// (checked once per frame). An exception escaping a routine is logged and ends that routine only.
// A routine is dropped, without running further, when stopped by handle, when its component is
// destroyed or when the component's object is switched off. Member coroutines may use `this`;
// lambdas that are coroutines must not capture (their captures die with the lambda object).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Routine {
 public:
  struct Wait {
    enum class Kind { None, Frame, GameTime, RealTime, Condition };
    Kind kind = Kind::None;
    double until = 0.0;
    std::function<bool()> condition;
    std::int64_t sinceFrame = 0;
  };

  struct promise_type {
    Wait wait;
    std::exception_ptr failure;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

// Identifies one started routine; 0 is "no routine".
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
struct WaitAwaiter {
  Routine::Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
}  // namespace detail

detail::WaitAwaiter nextFrame();
detail::WaitAwaiter waitSeconds(double gameSeconds);
detail::WaitAwaiter waitRealSeconds(double realSeconds);
detail::WaitAwaiter waitUntil(std::function<bool()> condition);

}  // namespace engine
