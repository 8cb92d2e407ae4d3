#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace talvio {

// A load that runs once: the first get() starts it, and every get(), before
// or after it finished, answers with its one outcome (value or error).
template <typename T>
class SharedLoad {
 public:
  explicit SharedLoad(std::function<QCoro::Task<T>()> start)
      : state_(std::make_shared<State>()), start_(std::move(start)) {}

  QCoro::Task<T> get() {
    const auto state = state_;
    if (!state->started) {
      state->started = true;
      // Eager: it runs up to its first wait now and finishes on its own.
      run(state, start_);
    }
    co_await Finished{state.get()};
    if (state->error) std::rethrow_exception(state->error);
    // A copy: co_return of a non-const lvalue would move the shared value out.
    co_return T(*state->value);
  }

 private:
  struct State {
    bool started = false;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiting;
  };

  // Resumes once the load has finished.
  struct Finished {
    State* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
    void await_resume() const noexcept {}
  };

  static QCoro::Task<> run(std::shared_ptr<State> state, std::function<QCoro::Task<T>()> start) {
    try {
      state->value.emplace(co_await start());
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
    const auto waiting = std::exchange(state->waiting, {});
    for (const auto handle : waiting) handle.resume();
  }

  std::shared_ptr<State> state_;
  std::function<QCoro::Task<T>()> start_;
};

}  // namespace talvio
