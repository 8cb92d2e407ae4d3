#pragma once

#include "core/domain/app_failure.h"
#include "core/network/online_signal.h"
#include "core/utils/reactive/stream_controller.h"

#include <QCoroTask>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace talvio {

// Feeds the local store from a remote stream while someone holds the mirror
// and the backend is reachable. Values are written one at a time, in arrival
// order. The typed half (RemoteMirror<T>) only subscribes to the remote.
class RemoteMirrorBase : public std::enable_shared_from_this<RemoteMirrorBase> {
 public:
  virtual ~RemoteMirrorBase();
  RemoteMirrorBase(const RemoteMirrorBase&) = delete;
  RemoteMirrorBase& operator=(const RemoteMirrorBase&) = delete;

  void acquire();
  void release();
  // A fresh start, only while the first sync has failed and someone holds the mirror.
  void retry();
  // Emits true once, when the first value has been written.
  Stream<bool> syncedChanges() const { return syncedChanges_.stream(); }
  Stream<std::exception_ptr> failureChanges() const { return failureChanges_.stream(); }
  QCoro::Task<> dispose();

  bool isSynced() const noexcept { return synced_; }
  bool isDisposed() const noexcept { return disposed_; }
  bool isMirroring() const noexcept { return static_cast<bool>(remote_); }
  int holders() const noexcept { return holders_; }
  std::exception_ptr lastFailure() const { return lastFailure_; }

 protected:
  RemoteMirrorBase(QString label, std::shared_ptr<const OnlineSignal> online,
                   std::function<Stream<AppFailure>()> failures);

  // Subscribes to a new remote stream, handing values to enqueueApply and its
  // error and end to remoteFailed and stopRemote.
  virtual Subscription subscribeRemote() = 0;
  void enqueueApply(std::function<QCoro::Task<>()> apply);
  void remoteFailed(std::exception_ptr error);
  void stopRemote();

 private:
  void update();
  void fail(std::exception_ptr error);
  void log(const QString& message, std::exception_ptr error);
  QCoro::Task<> drain();

  QString label_;
  std::shared_ptr<const OnlineSignal> online_;
  std::function<Stream<AppFailure>()> failures_;
  int holders_ = 0;
  bool disposed_ = false;
  bool synced_ = false;
  std::exception_ptr lastFailure_;
  Subscription remote_;
  Subscription failuresSubscription_;
  Subscription onlineSubscription_;
  std::deque<std::function<QCoro::Task<>()>> pending_;
  bool applying_ = false;
  bool subscribing_ = false;
  bool endedWhileSubscribing_ = false;
  StreamController<bool> syncedChanges_;
  StreamController<std::exception_ptr> failureChanges_;
};

template <typename T>
class RemoteMirror final : public RemoteMirrorBase {
 public:
  using Apply = std::function<QCoro::Task<>(T)>;
  using Remote = std::function<Stream<T>()>;

  static std::shared_ptr<RemoteMirror> create(Apply apply, QString label, std::shared_ptr<const OnlineSignal> online,
                                              Remote remote, std::function<Stream<AppFailure>()> failures = {}) {
    return std::shared_ptr<RemoteMirror>(new RemoteMirror(std::move(apply), std::move(label), std::move(online),
                                                          std::move(remote), std::move(failures)));
  }

 protected:
  Subscription subscribeRemote() override {
    std::weak_ptr<RemoteMirrorBase> weak = weak_from_this();
    return remote_().listen(
        [weak, apply = apply_](const T& value) {
          auto self = std::static_pointer_cast<RemoteMirror>(weak.lock());
          if (self) self->enqueueApply([apply, value] { return apply(value); });
        },
        [weak](std::exception_ptr error) {
          auto self = std::static_pointer_cast<RemoteMirror>(weak.lock());
          if (self) self->remoteFailed(error);
        },
        [weak] {
          auto self = std::static_pointer_cast<RemoteMirror>(weak.lock());
          if (self) self->stopRemote();
        });
  }

 private:
  RemoteMirror(Apply apply, QString label, std::shared_ptr<const OnlineSignal> online, Remote remote,
               std::function<Stream<AppFailure>()> failures)
      : RemoteMirrorBase(std::move(label), std::move(online), std::move(failures)),
        apply_(std::move(apply)),
        remote_(std::move(remote)) {}

  Apply apply_;
  Remote remote_;
};

}  // namespace talvio
