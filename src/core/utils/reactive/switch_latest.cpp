/*
 * Keeps the state of one switching run: the source subscription, the current inner one and whether
 * each has ended. Each source value calls beginInner() for a new generation, then adoptInner()
 * with the subscription made for it. Events carry their generation, so those of a replaced inner
 * stream are ignored.
 */
#include "core/utils/reactive/switch_latest.h"

namespace talvio::detail {

SwitchRun::SwitchRun(std::function<void(std::exception_ptr)> onError, std::function<void()> onDone)
    : onError_(std::move(onError)), onDone_(std::move(onDone)) {}

void SwitchRun::setSource(Subscription source) {
  // The source may have ended (or the listener cancelled) while it was being listened to.
  if (finished_ || sourceDone_) {
    source.cancel();
    return;
  }
  source_ = std::move(source);
}

std::uint64_t SwitchRun::beginInner() {
  innerDone_ = false;
  // After a second value the generation is 2, so events tagged 1 fail isCurrent() even before
  // adoptInner() cancels their subscription.
  return ++generation_;
}

void SwitchRun::adoptInner(std::uint64_t generation, Subscription inner) {
  if (finished_ || generation != generation_) {
    // Overtaken by a newer source value, or the run is over.
    inner.cancel();
    return;
  }
  Subscription previous = std::move(inner_);
  inner_ = std::move(inner);
  previous.cancel();
}

void SwitchRun::selectFailed(std::uint64_t generation, std::exception_ptr error) {
  // An empty subscription replaces the previous inner one but leaves the generation current, so
  // innerDone() below still counts.
  adoptInner(generation, Subscription());
  report(error);
  innerDone(generation);
}

void SwitchRun::innerError(std::uint64_t generation, std::exception_ptr error) {
  if (isCurrent(generation)) report(error);
}

void SwitchRun::innerDone(std::uint64_t generation) {
  if (!isCurrent(generation)) return;
  innerDone_ = true;
  closeIfBothDone();
}

void SwitchRun::sourceError(std::exception_ptr error) {
  if (!finished_) report(error);
}

void SwitchRun::sourceDone() {
  if (finished_) return;
  sourceDone_ = true;
  closeIfBothDone();
}

void SwitchRun::report(const std::exception_ptr& error) {
  auto onError = onError_;  // the listener may cancel from inside
  if (onError) onError(error);
}

void SwitchRun::closeIfBothDone() {
  if (finished_ || !sourceDone_ || !innerDone_) return;
  finished_ = true;
  auto onDone = std::move(onDone_);
  onError_ = nullptr;
  Subscription inner = std::move(inner_);
  Subscription source = std::move(source_);
  // finished_ is already set, so a cancel() from this callback does nothing; both subscriptions
  // are cancelled when the locals go out of scope.
  if (onDone) onDone();
}

void SwitchRun::cancel() {
  if (finished_) return;
  finished_ = true;
  onError_ = nullptr;
  onDone_ = nullptr;
  Subscription source = std::move(source_);
  Subscription inner = std::move(inner_);
  source.cancel();
  inner.cancel();
}

}  // namespace talvio::detail
