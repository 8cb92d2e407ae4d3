// The access-request operations of ApiAuthRepository: sending a request,
// following its status, cancelling it and finding it again at sign-in and start-up.

#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/phone_number.h"
#include "core/utils/wait_at_most.h"
#include "features/auth/data/api_auth_repository.h"

namespace talvio {

// One running watch: emits the stored request after 3 s (at once when offline or
// when a poll fails), then each distinct polled status, and ends with the first
// status that is not pending or when the request is forgotten. Without a stored
// request it emits the decision that just ended one, or none, and ends.
class ApiAuthRepository::AccessRequestWatch : public std::enable_shared_from_this<AccessRequestWatch> {
 public:
  // The strong pointer keeps the repository alive for as long as the watch is, so the methods
  // below use it unchecked.
  AccessRequestWatch(std::shared_ptr<ApiAuthRepository> repository, Listener<std::optional<AccessRequest>> out)
      : repository_(std::move(repository)), out_(std::move(out)) {}

  // Reading the store suspends, and the listener may leave meanwhile; the check after it keeps a
  // stopped watch from registering a hook or timers that stop() has already been past.
  QCoro::Task<> start() {
    auto self = shared_from_this();
    const auto pending = co_await repository_->deps_.pending->read();
    if (stopped_ || closed_) co_return;
    if (!pending) {
      // checkAccessRequest leaves the decision here when it empties the store, so a listener that
      // arrives afterwards still learns how the request ended.
      emit(repository_->decidedRequest_);
      close();
      co_return;
    }
    followed_ = pending;
    hookId_ = repository_->nextHookId_++;
    // The hook and both timers hold the watch weakly. The watch owns the timers and the
    // repository, and the repository owns the hook, so strong captures would form cycles that keep
    // all of them alive.
    std::weak_ptr<AccessRequestWatch> weak = self;
    repository_->forgetHooks_[hookId_] = [weak] {
      if (auto watch = weak.lock()) watch->forgotten();
    };
    fallback_ = repository_->clock_.startTimer(kStoredRequestDelay, [weak] {
      if (auto watch = weak.lock()) watch->emitStored();
    });
    poll_ = repository_->clock_.startTimer(
        kAccessRequestPollInterval,
        [weak] {
          if (auto watch = weak.lock()) spawn(watch->pollOnce());
        },
        true);
    // Offline, the first poll is skipped and the stored request goes out at once; the repeating
    // timer stays armed and tries again later.
    if (repository_->deps_.offline && repository_->deps_.offline()) {
      emitStored();
    } else {
      spawn(pollOnce());
    }
  }

  // Runs when the listener's subscription ends. It sends nothing, not even onDone, and erasing a
  // hook id that was not registered does nothing.
  void stop() {
    stopped_ = true;
    followed_.reset();
    repository_->forgetHooks_.erase(hookId_);
    fallback_.reset();
    poll_.reset();
  }

 private:
  QCoro::Task<> pollOnce() {
    auto self = shared_from_this();
    // A check that outlasts the poll interval makes the following ticks return here, so two polls
    // of one watch do not overlap.
    if (stopped_ || closed_ || polling_) co_return;
    if (repository_->deps_.pollingAllowed && !repository_->deps_.pollingAllowed()) co_return;
    polling_ = true;
    Result<std::optional<AccessRequest>> result = Ok(std::optional<AccessRequest>());
    if (followed_) {
      // The request is passed by value, so forgotten() may reset followed_ while the check is
      // suspended.
      auto checking = repository_->checkAccessRequest(*followed_);
      result = co_await std::move(checking);
    }
    polling_ = false;
    if (stopped_ || closed_) co_return;
    fallback_.reset();
    if (result.err()) {
      // Failed polls leave the watch open. The first one brings out the stored request early;
      // after that, repeating last_ is dropped by emit() as a duplicate, so the listener notices
      // nothing.
      if (emitted_) {
        emit(last_);
      } else {
        emitStored();
      }
      co_return;
    }
    const auto& value = result.ok()->value;
    // The value has to go out before close(), because emit() is silent once closed_ is set.
    emit(value);
    if (!value || !value->isPending()) close();
  }

  void emitStored() {
    fallback_.reset();
    if (followed_) emit(followed_->request);
  }

  // Called through the hook when the request is forgotten: the listener gets an empty value, then
  // the end. A poll still in flight finds closed_ set and delivers nothing.
  void forgotten() {
    followed_.reset();
    fallback_.reset();
    poll_.reset();
    emit(std::nullopt);
    close();
  }

  // A listener that left (even from inside the last delivery) hears nothing more.
  void emit(const std::optional<AccessRequest>& value) {
    if (closed_ || stopped_) return;
    // An empty last_ could mean nothing sent yet or "no request" sent; emitted_ tells these apart,
    // so a first empty value still gets through.
    if (emitted_ && last_ == value) return;
    emitted_ = true;
    last_ = value;
    out_.onData(value);
  }

  void close() {
    if (closed_ || stopped_) return;
    closed_ = true;
    repository_->forgetHooks_.erase(hookId_);
    fallback_.reset();
    poll_.reset();
    out_.onDone();
  }

  std::shared_ptr<ApiAuthRepository> repository_;
  Listener<std::optional<AccessRequest>> out_;
  std::optional<PendingAccessRequest> followed_;
  std::unique_ptr<TimerHandle> fallback_;
  std::unique_ptr<TimerHandle> poll_;
  std::optional<AccessRequest> last_;
  int hookId_ = -1;
  bool emitted_ = false;
  bool closed_ = false;
  bool stopped_ = false;
  bool polling_ = false;
};

// The stream refers to the repository weakly and ends without a value when it is gone. Once
// listened to, the watch holds the repository strongly, and the subscription's callback holds the
// watch.
Stream<std::optional<AccessRequest>> ApiAuthRepository::watchAccessRequest() {
  std::weak_ptr<ApiAuthRepository> weak = weak_from_this();
  return Stream<std::optional<AccessRequest>>([weak](Listener<std::optional<AccessRequest>> out) {
    auto repository = weak.lock();
    if (!repository) {
      out.onDone();
      return Subscription();
    }
    auto watch = std::make_shared<AccessRequestWatch>(repository, std::move(out));
    spawn(watch->start());
    return Subscription([watch] { watch->stop(); });
  });
}

// The fields are checked in the order name, phone, password, and the first problem is answered
// without a network call. A password of 7 characters is refused, one of 8 is sent.
QCoro::Task<Result<AccessRequest>> ApiAuthRepository::requestAccess(AccessRequestForm form) {
  const QString name = form.name.trimmed();
  if (name.isEmpty()) co_return Err{AppFailure::validation(QStringLiteral("name"), QStringLiteral("required"))};
  const auto phone = normalisePhone(form.phone);
  if (!phone) co_return Err{AppFailure::validation(QStringLiteral("phone"), QStringLiteral("invalid"))};
  if (form.password.size() < 8) {
    co_return Err{AppFailure::validation(QStringLiteral("password"), QStringLiteral("too_short"))};
  }
  const std::pair<QString, QString> names = splitFullName(name);
  CreateAccessRequestDto request{names.first, names.second, *phone, form.password};
  auto awaiting8 = postAccessRequest(request, name);
  Result<AccessRequest> created = co_await std::move(awaiting8);
  if (const auto* ok = created.ok()) {
    // The decision on an earlier request must go, or a later watch could report it as the outcome
    // of this one.
    decidedRequest_.reset();
    // The password is stored with the request because the status and cancel calls identify the
    // user by phone and password, not by a session.
    auto awaiting7 = deps_.pending->save(PendingAccessRequest{ok->value, form.password});
    co_await std::move(awaiting7);
  }
  co_return created;
}

// Asks the backend and brings the store in line with the answer. A failed query changes nothing
// locally.
QCoro::Task<Result<std::optional<AccessRequest>>> ApiAuthRepository::checkAccessRequest(PendingAccessRequest pending) {
  auto awaiting6 = postStatus(pending.request.phone, pending.password, pending.request);
  auto result = co_await std::move(awaiting6);
  if (const auto* ok = result.ok()) {
    const auto stored = co_await deps_.pending->read();
    // Forgotten while the query ran: nothing is written back.
    if (!stored) co_return result;
    const auto& value = ok->value;
    if (!value || !value->isPending()) {
      // The decision is recorded before the store is emptied: a watch starting in between would
      // otherwise find no request and no decision either.
      decidedRequest_ = value;
      co_await deps_.pending->clear();
    } else if (!(*value == stored->request)) {
      // Only a changed request is written, together with the password already in the store.
      auto awaiting5 = deps_.pending->save(PendingAccessRequest{*value, stored->password});
      co_await std::move(awaiting5);
    }
  }
  co_return result;
}

QCoro::Task<Result<SignInOutcome>> ApiAuthRepository::accessRequestFor(QString password, QString phone) {
  // Stands in for a known request. The empty name lets the status reader take the name from the
  // answer, and the placeholder id stays only if the answer brings none.
  AccessRequest fallback;
  fallback.id = QStringLiteral("ar-sign-in");
  fallback.phone = phone;
  fallback.requestedAt = clock_.now().toUTC();
  auto awaiting4 = postStatus(phone, password, fallback);
  const auto result = co_await std::move(awaiting4);
  if (const Err* failure = result.err()) {
    // Being told to wait is passed on as a failure; other failures here read as wrong credentials.
    if (failure->failure.is<AppFailureRateLimited>()) co_return *failure;
    co_return Ok(SignInOutcome::invalidCredentials());
  }
  const auto& value = result.ok()->value;
  if (!value) {
    co_await deps_.pending->clear();
    co_return Ok(SignInOutcome::invalidCredentials());
  }
  switch (value->status) {
    case AccessRequestStatus::rejected:
      co_await deps_.pending->clear();
      co_return Ok(SignInOutcome::requestRejected(value->rejectionReason));
    case AccessRequestStatus::approved:
      // An approved request has nothing left to wait for, so its stored copy goes and the sign-in
      // remains refused.
      co_await deps_.pending->clear();
      co_return Ok(SignInOutcome::invalidCredentials());
    case AccessRequestStatus::pending:
      break;
  }
  auto awaiting3 = deps_.pending->save(PendingAccessRequest{*value, password});
  co_await std::move(awaiting3);
  co_return Ok(SignInOutcome::pendingApproval(*value));
}

// Gives the outcome to resume with, or nothing when the request is approved or unknown to the
// backend. A failure, an exception or no answer within the limit falls back to the stored request
// as still pending, so start-up does not hang on the network.
QCoro::Task<std::optional<SignInOutcome>> ApiAuthRepository::resumeAccessRequest(PendingAccessRequest pending) {
  std::optional<Result<std::optional<AccessRequest>>> answer;
  try {
    auto checking = checkAccessRequest(pending);
    auto waiting = valueWithin(std::move(checking), kStartupCheckLimit, clock_);
    answer = co_await std::move(waiting);
  } catch (...) {
    answer.reset();
  }
  if (!answer || answer->err()) co_return SignInOutcome::pendingApproval(pending.request);
  const auto& value = answer->ok()->value;
  if (!value) co_return std::nullopt;
  switch (value->status) {
    case AccessRequestStatus::rejected:
      co_return SignInOutcome::requestRejected(value->rejectionReason);
    case AccessRequestStatus::approved:
      co_return std::nullopt;
    case AccessRequestStatus::pending:
      break;
  }
  co_return SignInOutcome::pendingApproval(*value);
}

QCoro::Task<Result<void>> ApiAuthRepository::cancelAccessRequest() {
  const auto pending = co_await deps_.pending->read();
  if (!pending) {
    // Even with nothing stored, a remembered decision and open watches may remain, and this ends
    // them.
    co_await forgetAccessRequest();
    co_return Ok();
  }
  auto awaiting1 = postCancel(pending->request.phone, pending->password);
  const auto result = co_await std::move(awaiting1);
  // A failed cancel keeps the stored request and its password, so it can be tried again.
  if (result.ok()) co_await forgetAccessRequest();
  co_return result;
}

QCoro::Task<> ApiAuthRepository::forgetAccessRequest() {
  decidedRequest_.reset();
  // Each hook closes its watch, which erases from forgetHooks_. Looping over a copy keeps that
  // erase from invalidating the iteration.
  const auto hooks = forgetHooks_;
  forgetHooks_.clear();
  for (const auto& [id, hook] : hooks) hook();
  co_await deps_.pending->clear();
}

}  // namespace talvio
