#pragma once

#include "core/utils/clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// Paces the "typing" signal of one composer: true at most every 3 s while
// the text changes, false 5 s after the last change, when the text empties
// or when stopped. False follows a true exactly once.
class TypingSignal {
 public:
  using Send = std::function<void(bool typing)>;

  explicit TypingSignal(Send send, Clock& clock = Clock::current());
  ~TypingSignal();
  TypingSignal(const TypingSignal&) = delete;
  TypingSignal& operator=(const TypingSignal&) = delete;

  // After every change of the text while writing.
  void textChanged(bool blank);
  // The window went inactive, the chat closed, or a message was sent.
  void stop();
  bool active() const { return lastSent_.has_value(); }

 private:
  Send send_;
  Clock& clock_;
  std::optional<std::chrono::nanoseconds> lastSent_;
  std::unique_ptr<TimerHandle> timer_;
};

}  // namespace talvio
