#pragma once

#include "core/di/di.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvio::testing {

// Lets the zero timers of the event loop run (auto-dispose happens there).
inline void finishEventLoopTurn() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// Records what the providers of one test did, in order.
class Journal {
 public:
  void add(std::string entry) { entries_.push_back(std::move(entry)); }
  // The entries so far, clearing them.
  std::vector<std::string> take() { return std::exchange(entries_, {}); }

 private:
  std::vector<std::string> entries_;
};

// Loads that stay pending until the test finishes them, oldest first.
template <typename T>
class PendingLoads {
 public:
  QCoro::Task<T> load() {
    auto slot = std::make_shared<Slot>();
    slots_.push_back(slot);
    co_await Awaiter(slot);
    if (slot->error) std::rethrow_exception(slot->error);
    co_return *slot->value;
  }

  void succeed(T value) {
    auto slot = next();
    slot->value = std::move(value);
    finish(slot);
  }
  void fail(std::exception_ptr error) {
    auto slot = next();
    slot->error = std::move(error);
    finish(slot);
  }
  std::size_t pending() const { return slots_.size(); }

 private:
  struct Slot {
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> handle;
    bool done = false;
  };
  // Not an aggregate: g++ 12 destroys an aggregate temporary in a co_await expression twice.
  struct Awaiter {
    explicit Awaiter(std::shared_ptr<Slot> slot) : slot(std::move(slot)) {}
    std::shared_ptr<Slot> slot;
    bool await_ready() const noexcept { return slot->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { slot->handle = handle; }
    void await_resume() const noexcept {}
  };

  std::shared_ptr<Slot> next() {
    if (slots_.empty()) throw std::logic_error("no pending load");
    auto slot = slots_.front();
    slots_.pop_front();
    return slot;
  }
  static void finish(const std::shared_ptr<Slot>& slot) {
    slot->done = true;
    if (slot->handle) slot->handle.resume();
  }

  std::deque<std::shared_ptr<Slot>> slots_;
};

}  // namespace talvio::testing
