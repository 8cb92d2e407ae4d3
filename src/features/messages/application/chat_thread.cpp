/*
 * Keeps the state of one chat's thread in step with the repository's message stream and pages
 * backwards through its history. Pages are requested here but their messages are not added here:
 * they show once the stream delivers a list that holds them. loadUntil() therefore alternates
 * between loadPage() and waitFor(), which accept() wakes when a list with the awaited id arrives.
 * Coroutines take a lifetime guard and check it after waiting before they touch the state again.
 * Sending, editing and removing go straight to the repository.
 */
#include "features/messages/application/chat_thread.h"

#include "core/diagnostics/developer_log.h"
#include "core/domain/client_message_id.h"
#include "core/utils/clock.h"
#include "core/utils/delay.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"

namespace talvio {

namespace {

using namespace std::chrono_literals;

const QString kChatThreadLog = QStringLiteral("talvio.thread");
constexpr auto kPageFailurePause = 5s;
constexpr auto kPoll = 50ms;
// Passes 0 to 39 may load a page; pass 40 only looks at what they brought.
constexpr int kLastPass = 40;

// One list shared by all empty states, since states compare their lists by pointer.
std::shared_ptr<const QList<Message>> emptyList() {
  static const auto empty = std::make_shared<const QList<Message>>();
  return empty;
}

std::chrono::nanoseconds monotonicNow() { return Clock::current().monotonicNow(); }

}  // namespace

ChatThreadState::ChatThreadState() : messages_(emptyList()) {}

// A null list is replaced by the shared empty one, so the pointer can be dereferenced without a
// check.
ChatThreadState::ChatThreadState(std::shared_ptr<const QList<Message>> messages, bool loaded, bool isLoadingEarlier,
                                 bool reachedStart, std::optional<AppFailure> failure)
    : messages_(messages ? std::move(messages) : emptyList()),
      loaded_(loaded),
      isLoadingEarlier_(isLoadingEarlier),
      reachedStart_(reachedStart),
      failure_(std::move(failure)) {}

// An empty argument keeps the present value; the list, the loaded flag and the failure are carried
// over as they are.
ChatThreadState ChatThreadState::copyWith(std::optional<bool> isLoadingEarlier,
                                          std::optional<bool> reachedStart) const {
  ChatThreadState next = *this;
  if (isLoadingEarlier) next.isLoadingEarlier_ = *isLoadingEarlier;
  if (reachedStart) next.reachedStart_ = *reachedStart;
  return next;
}

bool ChatThreadState::holds(const QString& serverId) const {
  for (const Message& message : *messages_) {
    if (message.id && *message.id == serverId) return true;
  }
  return false;
}

bool ChatThreadState::operator==(const ChatThreadState& other) const {
  // Compares the list pointers, not the messages, which costs the same for any length. Two lists
  // with equal content in separate allocations count as different.
  return messages_ == other.messages_ && loaded_ == other.loaded_ && isLoadingEarlier_ == other.isLoadingEarlier_ &&
         reachedStart_ == other.reachedStart_ && failure_ == other.failure_;
}

QString toString(JumpOutcome outcome) {
  switch (outcome) {
    case JumpOutcome::found:
      return QStringLiteral("JumpOutcome.found");
    case JumpOutcome::gone:
      return QStringLiteral("JumpOutcome.gone");
    case JumpOutcome::failed:
      break;
  }
  return QStringLiteral("JumpOutcome.failed");
}

ChatThreadState ChatThread::build(Ref& ref) {
  auto repository = ref.watch(messageRepositoryProvider);
  subscription_.cancel();
  builtState_.reset();
  ref.onDispose([this] {
    lifetime_.renew();
    subscription_.cancel();
    completeAllWaiters();
  });
  // The stream may deliver while listen() is still running, before this notifier has a state to
  // set. The callbacks then put their result in builtState_, which becomes the first state.
  building_ = true;
  subscription_ = repository->watchMessages(chatId_).listen(
      [this](const QList<Message>& list) { accept(list); },
      [this](std::exception_ptr error) {
        developerLog(kChatThreadLog, LogLevel::warning, QStringLiteral("messages stream failed: ") + errorTypeName(error));
        const ChatThreadState current = building_ ? builtState_.value_or(ChatThreadState()) : state();
        // The messages held so far stay beside the failure. The thread counts as loaded, so
        // loadUntil() does not go on waiting for a first list.
        ChatThreadState next(current.sharedMessages(), true, false, current.reachedStart(), AppFailure::unknown());
        if (building_) {
          builtState_ = next;
        } else {
          setState(next);
        }
      });
  building_ = false;
  if (builtState_) {
    ChatThreadState first = *builtState_;
    builtState_.reset();
    return first;
  }
  return ChatThreadState();
}

void ChatThread::accept(const QList<Message>& list) {
  auto shared = std::make_shared<const QList<Message>>(list);
  if (building_) {
    const ChatThreadState current = builtState_.value_or(ChatThreadState());
    builtState_ = ChatThreadState(shared, true, current.isLoadingEarlier(), current.reachedStart(), std::nullopt);
    return;
  }
  const ChatThreadState current = state();
  // A delivered list clears an earlier failure but leaves the paging flags alone, since a page may
  // still be under way.
  setState(ChatThreadState(shared, true, current.isLoadingEarlier(), current.reachedStart(), std::nullopt));
  // Comes after setState(), because the waiters are matched against the stored messages.
  wakeWaiters();
}

void ChatThread::wakeWaiters() {
  if (waiters_.isEmpty()) return;
  QSet<QString> ids;
  for (const Message& message : state().messages()) {
    if (message.id) ids.insert(*message.id);
  }
  // Runs backwards, so removing an entry does not shift those still to be visited.
  for (qsizetype i = waiters_.size() - 1; i >= 0; --i) {
    if (ids.contains(waiters_[i].messageId)) {
      *waiters_[i].done = true;
      waiters_.removeAt(i);
    }
  }
}

// Sets the flags although the messages have not come, so a raised flag alone does not prove
// arrival; loadUntil() asks holds() again.
void ChatThread::completeAllWaiters() {
  for (const Waiter& waiter : std::as_const(waiters_)) *waiter.done = true;
  waiters_.clear();
}

std::shared_ptr<MessageRepository> ChatThread::repository() const { return ref().read(messageRepositoryProvider); }

std::optional<MessageCursor> ChatThread::oldestCursor() const {
  const QList<Message>& messages = state().messages();
  // Starts at the end of the list, the oldest side, and passes over messages that give no cursor.
  for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
    if (auto cursor = MessageCursor::before(*it)) return cursor;
  }
  return std::nullopt;
}

QCoro::Task<> ChatThread::loadEarlier() {
  const ChatThreadState current = state();
  if (!current.loaded() || current.isLoadingEarlier() || current.reachedStart()) co_return;
  // After a failure at 100 s a call at 103 s does nothing and one at 105 s asks again. loadUntil()
  // calls loadPage() directly and is not held back by this pause.
  if (lastPageFailure_ && monotonicNow() - *lastPageFailure_ < kPageFailurePause) co_return;
  const std::optional<MessageCursor> cursor = oldestCursor();
  if (!cursor) {
    // With no message to page back from, the start counts as reached and later calls return early.
    setState(current.copyWith(std::nullopt, true));
    co_return;
  }
  auto loading = loadPage(*cursor);
  co_await std::move(loading);
}

QCoro::Task<Result<QList<Message>>> ChatThread::loadPage(MessageCursor cursor) {
  const LifetimeGuard alive = lifetime_.guard();
  // Set before the request starts, so that loadEarlier() and loadUntil() see a page under way.
  setState(state().copyWith(true, std::nullopt));
  auto repo = repository();
  auto request = repo->loadEarlier(chatId_, std::move(cursor));
  Result<QList<Message>> result = co_await std::move(request);
  if (!alive) co_return result;
  if (const auto* ok = result.ok()) {
    lastPageFailure_.reset();
    // An empty page means that nothing earlier exists; it ends paging through loadEarlier().
    setState(state().copyWith(false, ok->value.isEmpty()));
  } else {
    lastPageFailure_ = monotonicNow();
    setState(state().copyWith(false, std::nullopt));
  }
  co_return result;
}

// Waits up to 5 seconds for a message to appear in the state, checking a shared flag every 50 ms.
// It gives no result, so the caller has to look whether the message came.
QCoro::Task<> ChatThread::waitFor(QString messageId) {
  const LifetimeGuard alive = lifetime_.guard();
  if (state().holds(messageId)) co_return;
  auto done = std::make_shared<bool>(false);
  waiters_.append(Waiter{messageId, done});
  const auto started = monotonicNow();
  while (!*done && monotonicNow() - started < 5s) {
    co_await delayFor(kPoll);
    if (!alive) co_return;
  }
  if (!*done) {
    // Found by its own flag rather than by the id, so another wait for the same message stays
    // registered.
    waiters_.removeIf([&done](const Waiter& waiter) { return waiter.done == done; });
  }
}

// Pages back until the message is in the state. The outcome is gone when the history shows it is
// not there, and failed when a request, a wait or the number of passes gives out.
QCoro::Task<JumpOutcome> ChatThread::loadUntil(QString messageId, std::optional<qint64> seq) {
  const LifetimeGuard alive = lifetime_.guard();
  for (int pass = 0; pass <= kLastPass; ++pass) {
    // Also covers the wait at the end of the previous pass, which has no check of its own.
    if (!alive) co_return JumpOutcome::failed;
    const ChatThreadState current = state();
    if (current.holds(messageId)) co_return JumpOutcome::found;
    if (seq) {
      for (const Message& message : current.messages()) {
        // Paging runs from newer to older: if the wanted seq is 50 and the list already reaches 42
        // without the message, going further back cannot find it.
        if (message.seq && *message.seq < *seq) co_return JumpOutcome::gone;
      }
    }
    if (!current.loaded()) {
      const auto started = monotonicNow();
      while (!state().loaded()) {
        if (monotonicNow() - started >= 5s) co_return JumpOutcome::failed;
        co_await delayFor(kPoll);
        if (!alive) co_return JumpOutcome::failed;
      }
      // Starts over with the list that has just come, which may already hold the message; the wait
      // has used up one pass.
      continue;
    }
    if (current.reachedStart()) co_return JumpOutcome::gone;
    if (pass == kLastPass) co_return JumpOutcome::failed;
    if (!oldestCursor()) co_return JumpOutcome::gone;
    // Another caller's page is let finish first, so that two requests do not run from the same
    // cursor.
    while (state().isLoadingEarlier()) {
      co_await delayFor(kPoll);
      if (!alive) co_return JumpOutcome::failed;
    }
    // The cursor again: the page that was running may have moved it.
    const std::optional<MessageCursor> cursor = oldestCursor();
    if (!cursor) co_return JumpOutcome::gone;
    auto paging = loadPage(*cursor);
    const Result<QList<Message>> page = co_await std::move(paging);
    if (!alive) co_return JumpOutcome::failed;
    const auto* ok = page.ok();
    if (!ok) co_return JumpOutcome::failed;
    // The stream may have brought the message while the request ran, so the state is asked once
    // more.
    if (ok->value.isEmpty()) co_return state().holds(messageId) ? JumpOutcome::found : JumpOutcome::gone;
    const bool inPage = std::any_of(ok->value.begin(), ok->value.end(),
                                    [&messageId](const Message& m) { return m.id && *m.id == messageId; });
    if (inPage) {
      // The page has the message but the state may not yet; found is reported only when the stream
      // has delivered it.
      auto waiting = waitFor(messageId);
      co_await std::move(waiting);
      if (!alive) co_return JumpOutcome::failed;
      co_return state().holds(messageId) ? JumpOutcome::found : JumpOutcome::failed;
    }
    std::optional<QString> oldest;
    for (auto it = ok->value.crbegin(); it != ok->value.crend(); ++it) {
      if (it->id) {
        oldest = *it->id;
        break;
      }
    }
    // The next cursor comes from the state. Without this wait the next pass could still see the
    // old end of the list and ask for the same page again.
    if (oldest && !state().holds(*oldest)) {
      auto waiting = waitFor(*oldest);
      co_await std::move(waiting);
    }
  }
  co_return JumpOutcome::failed;
}

void ChatThread::sendText(const QString& text, const std::set<QString>& mentions,
                          const std::optional<Message>& replyTo) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return;
  // A reply to a message that has no server id yet goes out without the reference.
  OutgoingMessage outgoing{chatId_, ClientMessageId::generate().value(), TextContent{trimmed},
                           replyTo ? replyTo->id : std::nullopt, mentions};
  // The pending row is written at once; progress shows through the stream.
  repository()->send(std::move(outgoing));
}

QCoro::Task<Result<void>> ChatThread::edit(Message message, QString text, std::set<QString> mentions) {
  // Without a server id there is nothing to name to the repository, so the call ends before any
  // request.
  if (!message.id) co_return Err{AppFailure::notFound()};
  // The local pointer keeps the repository alive until the awaited request ends, even if the
  // provider drops it meanwhile.
  auto repo = repository();
  auto request = repo->edit(*message.id, text.trimmed(), std::optional<std::set<QString>>(std::move(mentions)));
  Result<void> result = co_await std::move(request);
  co_return result;
}

QCoro::Task<Result<void>> ChatThread::remove(Message message) {
  if (!message.id) co_return Err{AppFailure::notFound()};
  auto repo = repository();
  auto request = repo->remove(*message.id);
  Result<void> result = co_await std::move(request);
  co_return result;
}

QCoro::Task<Result<void>> ChatThread::discard(Message message) {
  auto repo = repository();
  // Goes by the client id, so it also works for a row that never got a server id.
  auto request = repo->discard(message.clientId);
  Result<void> result = co_await std::move(request);
  co_return result;
}

void ChatThread::retry(const Message& message) { repository()->retry(message.clientId); }

QCoro::Task<Result<void>> ChatThread::unpinAll() {
  auto repo = repository();
  const QString chatId = chatId_;
  auto request = repo->unpinAll(chatId);
  Result<void> result = co_await std::move(request);
  co_return result;
}

void ChatThread::reload() {
  // Otherwise a failure from before the reload could hold back loadEarlier() for the rest of its 5
  // seconds.
  lastPageFailure_.reset();
  ref().invalidateSelf();
}

const NotifierFamily<QString, ChatThread> chatThreadProvider{QStringLiteral("chatThreadProvider"),
                                                             ProviderOptions{.autoDispose = true}};

}  // namespace talvio
