/*
 * Sends the queued messages one at a time, oldest first, while the app is online. start() tidies
 * up after the last run and then kicks; a kick starts drain(), which calls sendNext() until it
 * says stop. Each entry is decoded, checked against its row, uploaded if needed and delivered, and
 * the result decides whether the pass goes on, holds back that chat or ends. Only one drain runs
 * at a time, guarded by `draining_`; a kick during it asks for another pass. Unanswered sends and
 * broken uploads are tried again by a timer with growing pauses.
 */
#include "features/messages/data/outbox_sender.h"

#include "shared/store/daos/outbox_dao.h"
#include "core/db/database_error.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/online_signal.h"
#include "core/utils/clock.h"
#include "core/utils/overloaded.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/messages/data/outbox.h"
#include "features/messages/domain/message_repository.h"

#include <algorithm>

namespace talvio {

namespace {

const QString kOutboxLog = QStringLiteral("talvio.outbox");
// These marks are stored as an entry's last error and compared again on a later pass, so changing
// a text means that entries already marked with the old one no longer match.
const QString kUploadWaiting = QStringLiteral("upload_waiting");
const QString kOffline = QStringLiteral("offline");
const QString kNoAnswer = QStringLiteral("no_answer");
const QString kTimeout = QStringLiteral("timeout");

void log(const QString& text, std::exception_ptr error = {}) {
  developerLog(kOutboxLog, LogLevel::warning, text, std::move(error));
}

QString typeNameOf(const AppFailure& failure) { return QStringLiteral("AppFailure.") + failure.code(); }

}  // namespace

// One send of one message: the last message its stream gave, and how it ended.
struct OutboxSender::Attempt {
  // Only the last value counts: deliver() reads its status once the send has ended, whatever came
  // before it.
  std::optional<Message> last;
  // Set by whichever comes first, the timeout or the end of the stream. Later callbacks see it and
  // do nothing more, so `done` fires once.
  bool ended = false;
  bool timedOut = false;
  std::exception_ptr error;
  StreamController<bool> done;
  Subscription subscription;
  std::unique_ptr<TimerHandle> timer;
};

// The clock is taken from `in_`, as the parameter has been moved from by then. This needs `in_` to
// be declared before `clock_` in the class.
OutboxSender::OutboxSender(Inputs inputs) : in_(std::move(inputs)), clock_(in_.clock ? *in_.clock : Clock::current()) {}

// A running drain holds a strong reference to the sender, so this runs only when none is under
// way.
OutboxSender::~OutboxSender() {
  disposed_ = true;
  onlineSubscription_.cancel();
}

// Without an online signal this is false, and then kick() starts nothing.
bool OutboxSender::isOnline() const { return in_.online && in_.online->isOnline(); }

// A second call does nothing. Errors while tidying up are only logged, so the queue is still sent
// after them.
void OutboxSender::start() {
  if (started_ || disposed_) return;
  started_ = true;
  std::weak_ptr<OutboxSender> weak = weak_from_this();
  // The task takes a weak pointer as its parameter and locks it once, which keeps the sender alive
  // until the tidying is over.
  spawn([](std::weak_ptr<OutboxSender> weak) -> QCoro::Task<> {
    auto self = weak.lock();
    if (!self) co_return;
    try {
      auto failing = self->in_.outbox->failOrphans();
      co_await std::move(failing);
      // Staged files of messages that are gone (a crash between steps, a
      // chat removed by an older version) are deleted.
      if (self->in_.uploader) {
        auto unsent = self->in_.outbox->unsentClientIds();
        QSet<QString> kept = co_await std::move(unsent);
        auto sweeping = self->in_.uploader->releaseAllExcept(std::move(kept));
        co_await std::move(sweeping);
      }
    } catch (...) {
      log(QStringLiteral("could not check the outbox: "), std::current_exception());
    }
    // dispose() may have run during the awaits above; a subscription made now would come after its
    // cancel.
    if (self->disposed_) co_return;
    if (self->in_.online) {
      // Holds the sender weakly, because the sender owns this subscription and a strong pointer
      // would keep both alive for ever.
      self->onlineSubscription_ = self->in_.online->watch().listen([weak](const bool& online) {
        auto me = weak.lock();
        if (me && online) me->kick();
      });
    }
    // Sends what an earlier run left queued. Offline this does nothing, and the subscription above
    // kicks once the connection is back.
    self->kick();
  }(weak));
}

void OutboxSender::kick() {
  if (!started_ || disposed_ || !isOnline()) return;
  // This kick replaces a waiting retry, which would otherwise start a needless pass later.
  retryTimer_.reset();
  pendingRetry_.reset();
  // The running pass may already have gone by a held chat, so it is told to go round once more
  // instead of a second drain sending the same entry.
  if (draining_) {
    again_ = true;
    return;
  }
  spawn(drain());
}

QCoro::Task<> OutboxSender::releaseAttachment(QString clientId) {
  if (!in_.uploader) co_return;
  auto releasing = in_.uploader->release(clientId);
  co_await std::move(releasing);
}

// Does not wait for a running drain: that one stops at its next look at `disposed_`, and its entry
// stays queued for a later run.
QCoro::Task<> OutboxSender::dispose() {
  disposed_ = true;
  retryTimer_.reset();
  pendingRetry_.reset();
  onlineSubscription_.cancel();
  co_return;
}

// Runs passes until no kick came in during the last one. A QCoro task starts at once, so
// `draining_` is already set when kick() returns.
QCoro::Task<> OutboxSender::drain() {
  auto self = shared_from_this();
  draining_ = true;
  do {
    again_ = false;
    retryNeeded_ = false;
    // Chats held back in this pass. It starts empty each time, so another pass tries them again.
    QSet<QString> held;
    std::exception_ptr failure;
    try {
      for (;;) {
        auto stepping = sendNext(held);
        if ((co_await std::move(stepping)) == Next::stop) break;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      log(QStringLiteral("drain stopped: "), failure);
      // Cleared on this way out too, otherwise each later kick would only set `again_` and nothing
      // would be sent any more.
      draining_ = false;
      // A store that another process holds frees up again: the entry is sent
      // after a pause rather than left until something else kicks.
      if (isStoreBusy(failure) && !disposed_ && isOnline()) scheduleRetry(true);
      co_return;
    }
  } while (again_ && !disposed_ && isOnline());
  draining_ = false;
  // The flag is reset at the start of each pass, so only the last one decides whether a retry is
  // due.
  if (retryNeeded_ && !disposed_ && isOnline()) scheduleRetry();
}

// Doubles the first delay once per earlier retry, up to the longest: with `retryCount_` at 2 the
// pause is four times firstRetryDelay, unless that exceeds the limit. `busy` changes only the log
// text.
void OutboxSender::scheduleRetry(bool busy) {
  std::chrono::milliseconds delay = firstRetryDelay;
  for (int i = 0; i < retryCount_; ++i) {
    // Leaving at the limit keeps the doubling from overflowing, however high the count gets.
    if (delay >= longestRetryDelay) break;
    delay *= 2;
  }
  delay = std::min(delay, longestRetryDelay);
  retryCount_ += 1;
  log((busy ? QStringLiteral("store busy; sending again in %1 s") : QStringLiteral("no answer; sending again in %1 s"))
          .arg(delay.count() / 1000));
  std::weak_ptr<OutboxSender> weak = weak_from_this();
  pendingRetry_ = delay;
  retryTimer_ = clock_.startTimer(delay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared here as well, since kick() returns before its own reset when the sender is offline.
    self->pendingRetry_.reset();
    self->kick();
  });
}

// Holding the chat keeps its later messages from overtaking this one, while other chats go on.
QCoro::Task<OutboxSender::Next> OutboxSender::markAttempt(OutboxEntry entry, QString mark) {
  auto marking = in_.outbox->markAttempt(entry.clientId, mark);
  co_await std::move(marking);
  co_return Next::holdChat;
}

// Handles the oldest entry outside the held chats. `held` is a reference into drain()'s frame,
// which stays alive because drain() awaits this task.
QCoro::Task<OutboxSender::Next> OutboxSender::sendNext(QSet<QString>& held) {
  if (disposed_ || !isOnline()) co_return Next::stop;
  auto reading = in_.outbox->next(held);
  const std::optional<OutboxEntry> head = co_await std::move(reading);
  if (!head) co_return Next::stop;
  const OutboxEntry entry = *head;

  std::optional<OutgoingMessage> decoded;
  // Kept for after the handler, because co_await is not allowed inside a catch block.
  std::exception_ptr unreadable;
  try {
    decoded = OutboxEntryMessage::message(entry);
  } catch (...) {
    unreadable = std::current_exception();
  }
  if (unreadable) {
    log(QStringLiteral("dropped an unreadable entry: "), unreadable);
    // The row is still whole: failed, it can be retried from there.
    auto failing = in_.outbox->fail(entry.clientId);
    co_await std::move(failing);
    co_return Next::next;
  }
  const OutgoingMessage message = *decoded;

  auto finding = in_.outbox->row(entry.clientId);
  const std::optional<Message> row = co_await std::move(finding);
  // The row decides: if it is gone, sent or failed, the entry is a leftover, such as one from a
  // process that ended inside fail() or confirm().
  if (!row || row->status != MessageStatus::sending) {
    auto dropping = in_.outbox->drop(entry.clientId);
    co_await std::move(dropping);
    co_return Next::next;
  }
  // Only an entry whose last try went unanswered is given up. One last marked offline gets another
  // try, even with as many attempts.
  if (entry.attempts >= maxAttempts && (entry.lastError == kNoAnswer || entry.lastError == kTimeout)) {
    log(QStringLiteral("gave up after %1 attempts").arg(entry.attempts));
    auto failing = in_.outbox->fail(entry.clientId);
    co_await std::move(failing);
    co_return Next::next;
  }

  // Without an uploader a message with no local file goes as it is, and one with a local file is
  // refused, as the server could not reach that file.
  UploadStep step = UploadSkipped{};
  if (in_.uploader) {
    auto uploading = in_.uploader->upload(message);
    step = co_await std::move(uploading);
  } else if (hasLocalAttachment(message.content)) {
    step = UploadRefused{AppFailure::validation(QStringLiteral("attachment"), QStringLiteral("not_uploaded")), {}};
  }
  // An upload can take long, so the sender may have been disposed meanwhile. The entry is left as
  // it is for the next run.
  if (disposed_) co_return Next::stop;

  auto answering = std::visit(Overloaded{
                                  [&](const UploadReady& ready) { return afterUpload(entry, ready); },
                                  // Nothing to upload: the message goes as it is.
                                  [&](const UploadSkipped&) { return deliver(entry, message, *row); },
                                  [&](const UploadCancelled& cancelled) { return afterUpload(entry, cancelled); },
                                  [&](const UploadDeferred& deferred) { return afterUpload(entry, deferred); },
                                  [&](const UploadRefused& refused) { return afterUpload(entry, refused); },
                              },
                              step);
  const Next next = co_await std::move(answering);
  if (next == Next::holdChat) held.insert(entry.chatId);
  co_return next;
}

// Delivers the row that keepUploaded() returns, which carries the uploaded content. Without one
// the entry is already dropped, and only the staged files are left to release.
QCoro::Task<OutboxSender::Next> OutboxSender::afterUpload(OutboxEntry entry, UploadReady ready) {
  auto keeping = in_.outbox->keepUploaded(ready.message);
  const std::optional<Message> kept = co_await std::move(keeping);
  if (!kept) {
    auto releasing = releaseAttachment(entry.clientId);
    co_await std::move(releasing);
    co_return Next::next;
  }
  auto delivering = deliver(entry, ready.message, *kept);
  co_return co_await std::move(delivering);
}

// The store is changed before the files are released: if the process ends in between, the sweep in
// start() deletes files that no message needs.
QCoro::Task<OutboxSender::Next> OutboxSender::afterUpload(OutboxEntry entry, UploadCancelled) {
  auto removing = in_.outbox->removeSending(entry.clientId);
  co_await std::move(removing);
  auto releasing = releaseAttachment(entry.clientId);
  co_await std::move(releasing);
  co_return Next::next;
}

QCoro::Task<OutboxSender::Next> OutboxSender::afterUpload(OutboxEntry entry, UploadDeferred) {
  // Waits for the connection, holding back only its own chat.
  if (!isOnline()) {
    auto marking = markAttempt(entry, kOffline);
    co_return co_await std::move(marking);
  }
  // Online, the link to storage broke off: tried again after a pause, and
  // failed after a few such attempts rather than holding the chat for ever.
  if (entry.lastError == kUploadWaiting && entry.attempts + 1 >= maxUploadStalls) {
    log(QStringLiteral("gave up uploading after %1 attempts").arg(entry.attempts + 1));
    auto failing = in_.outbox->fail(entry.clientId);
    co_await std::move(failing);
    co_return Next::next;
  }
  retryNeeded_ = true;
  auto marking = markAttempt(entry, kUploadWaiting);
  co_return co_await std::move(marking);
}

// A refusal that brings a message narrows the failed row to that content; without one the row
// keeps its own. The staged files are not released here.
QCoro::Task<OutboxSender::Next> OutboxSender::afterUpload(OutboxEntry entry, UploadRefused refused) {
  log(QStringLiteral("upload refused: ") + typeNameOf(refused.failure));
  const std::optional<MessageContent> content =
      refused.message ? std::optional<MessageContent>(refused.message->content) : std::nullopt;
  auto failing = in_.outbox->fail(entry.clientId, content);
  co_await std::move(failing);
  co_return Next::next;
}

// Sends once and waits for the stream to end or fall silent, then turns the last message into a
// result. The callbacks hold the attempt weakly, because it owns the subscription and timer that
// hold them.
QCoro::Task<OutboxSender::Next> OutboxSender::deliver(OutboxEntry entry, OutgoingMessage message, Message row) {
  auto self = shared_from_this();
  auto attempt = std::make_shared<Attempt>();
  std::weak_ptr<Attempt> weak = attempt;
  // Set up before listening, so that an end reported from within listen() is not missed.
  auto waiting = firstOf(attempt->done.stream());
  const auto restartTimer = [this, weak] {
    auto a = weak.lock();
    if (!a) return;
    // Started afresh on each value, so the limit applies to the silence between two values and not
    // to the whole send.
    a->timer = clock_.startTimer(in_.sendTimeout, [weak] {
      auto a = weak.lock();
      if (!a || a->ended) return;
      a->timedOut = true;
      a->ended = true;
      // Cancelling aborts the request, so it is never in flight twice.
      a->subscription.cancel();
      a->done.add(true);
    });
  };
  const auto finish = [weak] {
    auto a = weak.lock();
    if (!a || a->ended) return;
    a->ended = true;
    a->timer.reset();
    a->done.add(true);
  };
  Subscription subscription = in_.remote->send(message).listen(
      [weak, restartTimer](const Message& value) {
        auto a = weak.lock();
        if (!a || a->ended) return;
        a->last = value;
        restartTimer();
      },
      [weak, finish](std::exception_ptr error) {
        if (auto a = weak.lock()) a->error = error;
        finish();
      },
      [finish] { finish(); });
  attempt->subscription = std::move(subscription);
  // The send may have ended inside listen(), and then there is nothing left to time.
  if (!attempt->ended) restartTimer();
  co_await std::move(waiting);
  attempt->timer.reset();
  attempt->subscription.cancel();

  // Leaves through sendNext() and ends the whole pass in drain(), which tries again by itself only
  // when the store was busy. The entry gets no mark.
  if (attempt->error) std::rethrow_exception(attempt->error);
  if (attempt->timedOut) {
    retryNeeded_ = true;
    auto marking = markAttempt(entry, kTimeout);
    co_return co_await std::move(marking);
  }
  if (disposed_) co_return Next::stop;
  const std::optional<Message> last = attempt->last;
  if (last && (last->status == MessageStatus::sent || last->status == MessageStatus::read)) {
    Message confirmed = *last;
    // The answer may lack the quote, so the one in the stored row is kept. The client id is put
    // back too, because confirm() uses it to find the entry.
    if (!confirmed.replyTo) confirmed.replyTo = row.replyTo;
    confirmed.clientId = row.clientId;
    auto confirming = in_.outbox->confirm(confirmed, row.chatId);
    co_await std::move(confirming);
    // The server answered, so the next pause starts from the shortest delay again.
    retryCount_ = 0;
    if (!confirmed.content.attachments().isEmpty()) {
      auto releasing = releaseAttachment(entry.clientId);
      co_await std::move(releasing);
    }
    co_return Next::next;
  }
  if (last && last->status == MessageStatus::failed) {
    // A failure while offline is put down to the connection: the row stays "sending", and the pass
    // stops because no other chat could send either.
    if (!isOnline()) {
      auto marking = in_.outbox->markAttempt(entry.clientId, kOffline);
      co_await std::move(marking);
      co_return Next::stop;
    }
    auto failing = in_.outbox->fail(entry.clientId);
    co_await std::move(failing);
    co_return Next::next;
  }
  // The stream ended without a sent, read or failed message, or with none at all. Whether the
  // server has it is unknown, so the entry is kept and tried again until maxAttempts is reached.
  retryNeeded_ = true;
  auto marking = markAttempt(entry, kNoAnswer);
  co_return co_await std::move(marking);
}

}  // namespace talvio
