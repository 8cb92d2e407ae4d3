#include "core/sync/remote_mirror.h"

#include "core/db/database_error.h"
#include "core/diagnostics/developer_log.h"
#include "core/utils/delay.h"

namespace talvio {

namespace {
const QString kRemoteMirrorLog = QStringLiteral("talvio.sync");
// A busy store is waited for by SQLite itself first (storeBusyTimeout); these
// are tries after that, with growing pauses.
constexpr int kRemoteMirrorBusyRetries = 3;
constexpr std::chrono::milliseconds kRemoteMirrorBusyPause{500};
}  // namespace

RemoteMirrorBase::RemoteMirrorBase(QString label, std::shared_ptr<const OnlineSignal> online,
                                   std::function<Stream<AppFailure>()> failures)
    : label_(std::move(label)), online_(std::move(online)), failures_(std::move(failures)) {}

RemoteMirrorBase::~RemoteMirrorBase() = default;

void RemoteMirrorBase::acquire() {
  if (disposed_) return;
  if (holders_++ == 0) {
    std::weak_ptr<RemoteMirrorBase> weak = weak_from_this();
    onlineSubscription_ = online_->watch().listen([weak](bool) {
      if (auto self = weak.lock()) self->update();
    });
  }
  update();
}

void RemoteMirrorBase::release() {
  if (holders_ == 0) return;
  if (holders_-- == 1) onlineSubscription_.cancel();
  update();
}

void RemoteMirrorBase::retry() {
  if (disposed_ || synced_ || !lastFailure_ || holders_ == 0) return;
  stopRemote();
  update();
}

void RemoteMirrorBase::update() {
  const bool shouldRun = !disposed_ && holders_ > 0 && online_->isOnline();
  if (shouldRun && !remote_) {
    lastFailure_ = nullptr;
    subscribing_ = true;
    endedWhileSubscribing_ = false;
    Subscription subscription = subscribeRemote();
    subscribing_ = false;
    // A remote that failed or ended during listen() stays stopped.
    if (endedWhileSubscribing_) return;
    remote_ = std::move(subscription);
    if (failures_) {
      std::weak_ptr<RemoteMirrorBase> weak = weak_from_this();
      failuresSubscription_ = failures_().listen(
          [weak](const AppFailure& failure) {
            if (auto self = weak.lock()) self->fail(std::make_exception_ptr(failure));
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->log(QStringLiteral("failure stream failed"), error);
          });
    }
  } else if (!shouldRun && remote_) {
    stopRemote();
  }
}

void RemoteMirrorBase::stopRemote() {
  if (subscribing_) endedWhileSubscribing_ = true;
  remote_.cancel();
  failuresSubscription_.cancel();
}

void RemoteMirrorBase::remoteFailed(std::exception_ptr error) {
  log(QStringLiteral("remote stream failed"), error);
  fail(error);
  stopRemote();
}

void RemoteMirrorBase::fail(std::exception_ptr error) {
  if (disposed_) return;
  lastFailure_ = error;
  if (!failureChanges_.isClosed()) failureChanges_.add(error);
}

void RemoteMirrorBase::log(const QString& message, std::exception_ptr error) {
  // The error goes in whole: the log names its type and, for the store, SQLite's code.
  developerLog(kRemoteMirrorLog, LogLevel::warning, label_ + QStringLiteral(": ") + message, error);
}

void RemoteMirrorBase::enqueueApply(std::function<QCoro::Task<>()> apply) {
  pending_.push_back(std::move(apply));
  if (!applying_) {
    applying_ = true;
    auto task = drain();  // runs on its own; the chain keeps the mirror alive
  }
}

QCoro::Task<> RemoteMirrorBase::drain() {
  auto self = shared_from_this();
  while (!pending_.empty()) {
    auto apply = std::move(pending_.front());
    pending_.pop_front();
    if (disposed_) continue;
    std::exception_ptr error;
    // Another process writing the store holds it for a while: the same update
    // is tried again, in its place, rather than dropped.
    for (int attempt = 0;; ++attempt) {
      error = nullptr;
      try {
        co_await apply();
      } catch (...) {
        error = std::current_exception();
      }
      if (!error || disposed_ || !isStoreBusy(error) || attempt >= kRemoteMirrorBusyRetries) break;
      log(QStringLiteral("the store was busy; applying the update again"), error);
      auto waiting = delayFor(kRemoteMirrorBusyPause * (attempt + 1));
      co_await std::move(waiting);
    }
    if (error) {
      log(QStringLiteral("could not apply an update"), error);
      // Before the first write the screen is still waiting for data: tell it, so it can show the failure and retry.
      if (!synced_) fail(error);
      continue;
    }
    lastFailure_ = nullptr;
    if (!synced_ && !disposed_) {
      synced_ = true;
      syncedChanges_.add(true);
    }
  }
  applying_ = false;
}

QCoro::Task<> RemoteMirrorBase::dispose() {
  disposed_ = true;
  holders_ = 0;
  onlineSubscription_.cancel();
  failuresSubscription_.cancel();
  remote_.cancel();
  pending_.clear();
  syncedChanges_.close();
  failureChanges_.close();
  co_return;
}

}  // namespace talvio
