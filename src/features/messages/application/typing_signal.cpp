/*
 * Turns a stream of text changes into sparse true and false signals, where a set lastSent_ means
 * that a true still awaits its false.
 */
#include "features/messages/application/typing_signal.h"

namespace talvio {

namespace {

using namespace std::chrono_literals;

constexpr auto kResend = 3s;
constexpr auto kQuiet = 5s;

}  // namespace

TypingSignal::TypingSignal(Send send, Clock& clock) : send_(std::move(send)), clock_(clock) {}

TypingSignal::~TypingSignal() { timer_.reset(); }

void TypingSignal::textChanged(bool blank) {
  if (blank) {
    stop();
    return;
  }
  const auto now = clock_.monotonicNow();
  if (!lastSent_ || now - *lastSent_ >= kResend) {
    lastSent_ = now;
    send_(true);
  }
  timer_ = clock_.startTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kQuiet), [this] { stop(); });
}

void TypingSignal::stop() {
  timer_.reset();
  // Without an earlier true there is nothing to end, so repeated stops stay silent.
  if (!lastSent_) return;
  lastSent_.reset();
  send_(false);
}

}  // namespace talvio
