#include "core/utils/lifetime.h"

#include <algorithm>

namespace talvio {

Lifetime::Lifetime() : token_(std::make_shared<const int>(0)) {}

Lifetime::~Lifetime() { end(); }

void Lifetime::after(std::chrono::milliseconds delay, std::function<void()> fire) {
  startTimer(delay, std::move(fire), false);
}

void Lifetime::every(std::chrono::milliseconds interval, std::function<void()> fire) {
  startTimer(interval, std::move(fire), true);
}

void Lifetime::startTimer(std::chrono::milliseconds delay, std::function<void()> fire, bool repeating) {
  // One-shots that have fired are let go here, so an owner may start many.
  std::erase_if(timers_, [](const std::unique_ptr<TimerHandle>& timer) { return !timer->isActive(); });
  timers_.push_back(Clock::current().startTimer(delay, bind(std::move(fire)), repeating));
}

void Lifetime::renew() {
  end();
  token_ = std::make_shared<const int>(0);
}

void Lifetime::end() {
  token_.reset();
  timers_.clear();
  // Ending one item may run code that adds another: end until none is left.
  while (!held_.empty()) {
    auto ending = std::exchange(held_, {});
    for (auto& item : ending) item.reset();
  }
}

}  // namespace talvio
