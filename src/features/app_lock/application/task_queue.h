#pragma once

#include <coroutine>
#include <deque>

namespace talvio {

// Lets queued coroutines run one at a time, in the order they asked:
//   co_await queue.turn(); ... queue.release();
// UI thread only. Use QueueTurn to release on every path.
class TaskQueue {
 public:
  struct Turn {
    TaskQueue* queue;
    bool await_ready() noexcept {
      if (queue->busy_) return false;
      queue->busy_ = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> handle) { queue->waiting_.push_back(handle); }
    void await_resume() noexcept {}
  };

  Turn turn() { return Turn{this}; }
  // Hands the turn to the next waiter, which runs before this returns.
  void release() {
    if (waiting_.empty()) {
      busy_ = false;
      return;
    }
    const auto next = waiting_.front();
    waiting_.pop_front();
    next.resume();
  }

 private:
  bool busy_ = false;
  std::deque<std::coroutine_handle<>> waiting_;
};

// Releases the queue's turn when it goes.
class QueueTurn {
 public:
  explicit QueueTurn(TaskQueue& queue) : queue_(queue) {}
  ~QueueTurn() { queue_.release(); }
  QueueTurn(const QueueTurn&) = delete;
  QueueTurn& operator=(const QueueTurn&) = delete;

 private:
  TaskQueue& queue_;
};

}  // namespace talvio
