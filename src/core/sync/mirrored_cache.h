#pragma once

#include "core/sync/remote_mirror.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace talvio {

namespace detail {

template <typename L>
struct MirroredCacheListener {
  Listener<L> out;
  std::shared_ptr<RemoteMirrorBase> mirror;
  std::function<QCoro::Task<Stream<L>>()> local;
  std::function<bool(const L&)> isPending;
  bool failWhileHeld = false;
  bool held = false;
  bool failureReported = false;
  bool cancelled = false;
  Subscription localSubscription;
  Subscription syncedSubscription;
  Subscription failureSubscription;

  void reportFailure() {
    if (!failWhileHeld || failureReported) return;
    if (mirror->lastFailure() && !mirror->isSynced()) {
      failureReported = true;
      out.onError(mirror->lastFailure());
    }
  }

  void emit(const L& value) {
    if (!isPending(value) || mirror->isSynced()) {
      held = false;
      failureReported = false;
      out.onData(value);
    } else {
      held = true;
      reportFailure();
    }
  }

  static QCoro::Task<> listenToCache(std::weak_ptr<MirroredCacheListener> weak) {
    auto self = weak.lock();
    if (!self) co_return;
    auto local = self->local;
    self.reset();  // not held across the wait
    std::optional<Stream<L>> stream;
    std::exception_ptr failure;
    try {
      stream.emplace(co_await local());
    } catch (...) {
      failure = std::current_exception();
    }
    self = weak.lock();
    if (!self || self->cancelled) co_return;
    if (failure) {
      self->out.onError(failure);
      co_return;
    }
    // The new subscription is made before the previous one is cancelled.
    self->localSubscription = stream->listen(
        [weak](const L& value) {
          if (auto s = weak.lock(); s && !s->cancelled) s->emit(value);
        },
        [weak](std::exception_ptr error) {
          if (auto s = weak.lock(); s && !s->cancelled) s->out.onError(error);
        },
        [weak] {
          if (auto s = weak.lock(); s && !s->cancelled) s->out.onDone();
        });
  }
};

}  // namespace detail

// The stream a screen watches: the local store's values, with a pending value
// (an empty list, or none) held back until the mirror has written its first
// server value. While holding, a listener with `failWhileHeld` gets the
// mirror's failure as an error, once per hold. Holds the mirror while listened to.
template <typename L>
Stream<L> mirroredCache(std::function<QCoro::Task<Stream<L>>()> local, std::shared_ptr<RemoteMirrorBase> mirror,
                        std::function<bool(const L&)> isPending, bool failWhileHeld = false) {
  using State = detail::MirroredCacheListener<L>;
  return Stream<L>([local, mirror, isPending, failWhileHeld](Listener<L> out) {
    auto state = std::make_shared<State>();
    state->out = std::move(out);
    state->mirror = mirror;
    state->local = local;
    state->isPending = isPending;
    state->failWhileHeld = failWhileHeld;
    std::weak_ptr<State> weak = state;

    mirror->acquire();
    if (failWhileHeld) mirror->retry();
    state->syncedSubscription = mirror->syncedChanges().listen([weak](bool) {
      auto s = weak.lock();
      if (s && s->held && !s->cancelled) State::listenToCache(weak);
    });
    if (failWhileHeld) {
      state->failureSubscription = mirror->failureChanges().listen([weak](const std::exception_ptr&) {
        auto s = weak.lock();
        if (s && s->held && !s->cancelled) s->reportFailure();
      });
    }
    State::listenToCache(weak);
    return Subscription([state] {
      state->cancelled = true;
      state->mirror->release();
      state->failureSubscription.cancel();
      state->syncedSubscription.cancel();
      state->localSubscription.cancel();
    });
  });
}

}  // namespace talvio
