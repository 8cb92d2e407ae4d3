/*
 * Serves messages, pins, search and shared items from the local store while keeping that store in
 * step with a remote repository. Watched threads and pins read the database, and one mirror per
 * chat writes what the remote delivers into it. Sending goes through the outbox: a pending row is
 * queued, the sender is kicked, and the returned stream follows that row until it leaves the
 * sending state. Edits and removals reach the store after the remote accepted them, whereas
 * reactions are shown first and rolled back on failure. Coroutines hold a shared pointer to the
 * repository where they need it across waits.
 */
#include "features/messages/data/cached_message_repository.h"

#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/pins_dao.h"
#include "shared/store/talvio_database.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/message_text.h"
#include "core/network/online_signal.h"
#include "shared/local_cache/local_cache.h"
#include "core/sync/mirrored_cache.h"
#include "core/sync/remote_mirror.h"
#include "core/sync/shared_result.h"
#include "core/utils/reactive/switch_latest.h"
#include "core/utils/search/search_folding.h"
#include "features/messages/data/outbox.h"
#include "features/messages/data/outbox_sender.h"
#include "features/messages/data/search_mappers.h"
#include "features/messages/data/thread_page_writer.h"
#include "features/messages/data/thread_watermarks.h"

#include <QRegularExpression>

#include <algorithm>

namespace talvio {

namespace {

const QString kCachedMessagesLog = QStringLiteral("talvio.messages");
// Upper bound for edited text, inclusive: 4096 passes and 4097 is refused. The unit is whatever
// messageTextLength counts, not necessarily QString's length.
constexpr int kTextLimit = 4096;
// Counts finished hits, after filtering, not rows read from the store.
constexpr int kLocalHits = 50;

// Failed counts as terminal too, so the stream of a send ends there; a retry opens a new one.
bool isTerminal(MessageStatus status) { return status != MessageStatus::sending; }

// Rebuilds the request from the stored row, so a retry needs nothing but the client id. The quoted
// message shrinks back to its id.
OutgoingMessage outgoingOf(const Message& row) {
  return OutgoingMessage{row.chatId, row.clientId, row.content,
                         row.replyTo ? std::optional<QString>(row.replyTo->messageId) : std::nullopt, row.mentions};
}

}  // namespace

// ---- window -------------------------------------------------------------------------------

void CachedMessageRepository::Window::extendTo(const QDateTime& time) {
  // The window only grows into the past. With 10:00 as the oldest time shown, 11:00 is ignored,
  // while 09:00 is stored and announced.
  if (oldestShown && *oldestShown <= time) return;
  oldestShown = time;
  changes.add(oldestShown);
}

Stream<std::optional<QDateTime>> CachedMessageRepository::Window::watch() {
  // The window outlives its watchers: the repository keeps it until dispose.
  return Stream<std::optional<QDateTime>>([this](Listener<std::optional<QDateTime>> out) {
    // A new listener gets the current value first, then the changes. Without that first event,
    // which may be an empty optional, switchLatest would have no query to start with.
    out.onData(oldestShown);
    return changes.stream().listen(std::move(out));
  });
}

CachedMessageRepository::CachedMessageRepository(Inputs inputs)
    : in_(std::move(inputs)), pageWriter_(ThreadPageWriter::create(in_.cache)) {
  // Later code dereferences the watermarks without a check, so a missing one is replaced here by a
  // fresh instance.
  if (!in_.watermarks) in_.watermarks = std::make_shared<ThreadWatermarks>();
}

CachedMessageRepository::~CachedMessageRepository() = default;

// Without an online signal the repository counts as offline, so calls that test this answer from
// the store or fail with a network error.
bool CachedMessageRepository::isOnline() const { return in_.online && in_.online->isOnline(); }

// Hands out the same window for a chat each time: loadEarlier widens the one that watchMessages
// listens to, which is how a loaded page reaches the screen.
std::shared_ptr<CachedMessageRepository::Window> CachedMessageRepository::windowOf(const QString& chatId) {
  auto& window = windows_[chatId];
  if (!window) window = std::make_shared<Window>();
  return window;
}

// One mirror per chat, kept until dispose. Its callbacks capture the writer, the remote and the
// chat id rather than this, so the mirror neither keeps the repository alive nor points back into
// it.
std::shared_ptr<RemoteMirrorBase> CachedMessageRepository::mirrorOf(const QString& chatId) {
  if (auto existing = mirrors_.value(chatId)) return existing;
  auto writer = pageWriter_;
  auto remote = in_.remote;
  std::function<Stream<AppFailure>()> failures;
  if (in_.threadFailures) failures = [threadFailures = in_.threadFailures, chatId] { return threadFailures(chatId); };
  auto mirror = RemoteMirror<QList<Message>>::create(
      [writer, chatId](QList<Message> list) -> QCoro::Task<> {
        auto writing = writer->write(chatId, std::move(list));
        co_await std::move(writing);
      },
      QStringLiteral("messages"), in_.online, [remote, chatId] { return remote->watchMessages(chatId); }, failures);
  mirrors_.insert(chatId, mirror);
  return mirror;
}

std::shared_ptr<RemoteMirrorBase> CachedMessageRepository::pinMirrorOf(const QString& chatId) {
  if (auto existing = pinMirrors_.value(chatId)) return existing;
  auto cache = in_.cache;
  auto remote = in_.remote;
  auto mirror = RemoteMirror<QList<PinnedMessage>>::create(
      [cache, chatId](QList<PinnedMessage> pins) -> QCoro::Task<> {
        // Each delivery replaces the chat's whole pin list, so a pin absent from the remote's list
        // goes away without a separate delete.
        auto db = co_await cache->database();
        auto writing = db->pinsDao().replacePins(chatId, pins, cache->now());
        co_await std::move(writing);
      },
      QStringLiteral("pins"), in_.online, [remote, chatId] { return remote->watchPinned(chatId); });
  pinMirrors_.insert(chatId, mirror);
  return mirror;
}

// ---- threads ------------------------------------------------------------------------------

QList<Message> CachedMessageRepository::newestRun(const QList<Message>& newestFirst, const ThreadWatermarks& watermarks,
                                                  const QString& chatId) {
  // Cuts the list at the first unexplained gap in sequence numbers. For 20, 19, 15 the gap is 16
  // to 18: if the watermarks cover that range the numbers are known to be absent and the run goes
  // on, otherwise the result is 20, 19.
  QList<Message> run;
  std::optional<qint64> newer;
  for (const Message& message : newestFirst) {
    // A message without a sequence number, such as one still waiting to be sent, is kept and takes
    // no part in the gap test; the next numbered one is compared with the last numbered one.
    if (message.seq) {
      if (newer && *newer - *message.seq > 1 && !watermarks.covers(chatId, *message.seq + 1, *newer - 1)) break;
      newer = message.seq;
    }
    run.append(message);
  }
  return run;
}

// Each change of the window swaps the store query for one with the new start time. Before any
// earlier page was loaded there is no start time, and the list is cut by newestRun instead.
Stream<QList<Message>> CachedMessageRepository::watchMessages(QString chatId) {
  auto window = windowOf(chatId);
  auto mirror = mirrorOf(chatId);
  auto cache = in_.cache;
  auto watermarks = in_.watermarks;
  std::function<QCoro::Task<Stream<QList<Message>>>()> local = [cache, window, watermarks,
                                                                chatId]() -> QCoro::Task<Stream<QList<Message>>> {
    auto db = co_await cache->database();
    co_return TalvioStreams::switchLatest(
        window->watch(), [db, chatId, watermarks](const std::optional<QDateTime>& since) -> Stream<QList<Message>> {
          Stream<QList<Message>> rows = db->messagesDao().watchMessagesForChat(chatId, since);
          // Pages asked for are shown whole; the first screen stops at a hole.
          if (since) return rows;
          return rows.map(
              [watermarks, chatId](const QList<Message>& list) { return newestRun(list, *watermarks, chatId); });
        });
  };
  return mirroredCache<QList<Message>>(
      local, mirror, [](const QList<Message>& list) { return list.isEmpty(); }, true);
}

// Tells whether a cached page can be served without asking the backend. With an anchor at 50 and
// 30 as the lowest number on the page, 30 to 49 must be covered. If the anchor or the whole page
// lacks numbers nothing can be proven, and the answer is no.
bool CachedMessageRepository::trusted(const QString& chatId, const Message& anchor, const QList<Message>& page) const {
  if (!anchor.seq) return false;
  std::optional<qint64> lowest;
  for (const Message& message : page) {
    if (message.seq && (!lowest || *message.seq < *lowest)) lowest = message.seq;
  }
  return lowest && in_.watermarks->covers(chatId, *lowest, *anchor.seq - 1);
}

QCoro::Task<Result<QList<Message>>> CachedMessageRepository::loadEarlier(QString chatId, MessageCursor before) {
  // Keeps the repository alive while the coroutine waits, even if its last outside owner lets go.
  // The other coroutines below that take self do so for the same reason.
  auto self = shared_from_this();
  // A page still loading when its stack goes (the store closes under it) is a failure, not a throw.
  try {
    auto loading = loadEarlierIn(chatId, before);
    co_return co_await std::move(loading);
  } catch (...) {
    co_return Err{AppFailure::unknown(QStringLiteral("the store could not be read: ") +
                                      errorTypeName(std::current_exception()))};
  }
}

QCoro::Task<Result<QList<Message>>> CachedMessageRepository::loadEarlierIn(QString chatId, MessageCursor before) {
  auto db = co_await in_.cache->openStore();
  if (!db) co_return Err{AppFailure::unknown(QStringLiteral("the store is closed"))};
  auto finding = db->messagesDao().messageById(before.id);
  std::optional<Message> anchor = co_await std::move(finding);
  // An anchor from another chat is treated as unknown; its time would select an unrelated place in
  // this thread.
  if (anchor && anchor->chatId != chatId) anchor.reset();
  QList<Message> cached;
  if (anchor) {
    auto reading =
        db->messagesDao().messagesForChat(chatId, MessagesBefore{anchor->sentAt, anchor->clientId}, pageSize);
    cached = co_await std::move(reading);
  }
  // A full cached page is served only where thread reads saw every message;
  // elsewhere the store may hold a hole that only the backend can fill.
  const bool servable = cached.size() >= pageSize && anchor && trusted(chatId, *anchor, cached);
  if (!servable && isOnline()) {
    MessageCursor cursor = before;
    // A cursor without a sequence number borrows the one from the cached anchor, giving the remote
    // a more exact position.
    if (!cursor.seq && anchor && anchor->seq) cursor.seq = anchor->seq;
    auto asking = in_.remote->loadEarlier(chatId, cursor);
    const Result<QList<Message>> result = co_await std::move(asking);
    if (const auto* ok = result.ok()) {
      // The page is written before the window is widened below, so the query that the wider window
      // starts already finds the rows.
      auto writing = db->messagesDao().applyRemotePage(chatId, ok->value, std::nullopt, false);
      co_await std::move(writing);
      if (!ok->value.isEmpty()) {
        // The minimum is searched for rather than taken from one end, so the window is right
        // whatever order the remote uses.
        QDateTime earliest = ok->value.first().sentAt;
        for (const Message& message : ok->value) earliest = std::min(earliest, message.sentAt);
        windowOf(chatId)->extendTo(earliest);
      }
      co_return result;
    }
    const Err* err = result.err();
    // Only a network failure falls back to the cache, and only if it holds something; a shorter or
    // unproven page then beats none. Other failures go to the caller unchanged.
    if (!err->failure.is<AppFailureNetwork>() || cached.isEmpty()) co_return result;
  }
  // Reached offline with nothing cached. An empty success here could be taken for the start of the
  // thread.
  if (cached.isEmpty()) co_return Err{AppFailure::network()};
  // Relies on the cached page being ordered newest first, so that its last entry is the oldest.
  windowOf(chatId)->extendTo(cached.last().sentAt);
  co_return Ok{cached};
}

// ---- sending ------------------------------------------------------------------------------

bool CachedMessageRepository::isSendable(const MessageContent& content) {
  return content.isSendable() && content.fitsLengthLimit() && !content.isBlankText();
}

Stream<Message> CachedMessageRepository::send(OutgoingMessage message) {
  return follow(writePending(std::move(message)));
}

Stream<Message> CachedMessageRepository::retry(QString clientId) { return follow(requeue(std::move(clientId))); }

// Builds the quote shown with the pending row. A reply to a message that is not cached, or belongs
// to another chat, gets no quote, but the outgoing request still carries the id it replies to.
QCoro::Task<std::optional<QuotedMessage>> CachedMessageRepository::quote(OutgoingMessage outgoing) {
  if (!outgoing.replyToId) co_return std::nullopt;
  auto db = co_await in_.cache->database();
  auto finding = db->messagesDao().messageById(*outgoing.replyToId);
  const std::optional<Message> replied = co_await std::move(finding);
  if (!replied || replied->chatId != outgoing.chatId) co_return std::nullopt;
  auto naming = in_.cache->nameOf(replied->senderId, outgoing.chatId);
  const QString name = co_await std::move(naming);
  co_return QuotedMessage{*outgoing.replyToId, PersonRef{replied->senderId, name}, replied->content};
}

// Stores the outgoing message and returns the row to follow. The result is a sending row when it
// was queued, a failed row when it cannot be sent or queueing threw, the existing row for a
// repeated client id, or nothing when even the failed row could not be stored.
QCoro::Task<CachedMessageRepository::PendingRow> CachedMessageRepository::writePending(OutgoingMessage outgoing) {
  auto self = shared_from_this();
  std::optional<Message> row;
  try {
    auto db = co_await in_.cache->database();
    auto finding = db->messagesDao().messageByClientId(outgoing.clientId);
    const std::optional<Message> existing = co_await std::move(finding);
    // Makes a repeated send with the same client id harmless: a row that is sending or already
    // sent is returned as it is. Only a failed one is built anew.
    if (existing && existing->status != MessageStatus::failed) co_return existing;
    auto loadMe = in_.cache->me();
    const std::optional<PersonRef> me = co_await std::move(loadMe);
    const QDateTime now = in_.cache->now();
    auto quoting = quote(outgoing);
    const std::optional<QuotedMessage> quoted = co_await std::move(quoting);
    Message pending;
    pending.clientId = outgoing.clientId;
    pending.chatId = outgoing.chatId;
    pending.senderId = me ? me->id : QString();
    pending.sentAt = now;
    pending.status = MessageStatus::sending;
    pending.content = outgoing.content;
    pending.replyTo = quoted;
    pending.mentions = outgoing.mentions;
    // Remembered before queueing, so that the handler below still has the message if a later step
    // throws.
    row = pending;
    if (me && isSendable(outgoing.content)) {
      // The entry first, where damage to the cache cannot reach it; its row follows.
      auto writing = in_.outbox->queue(pending, outgoing, now);
      co_await std::move(writing);
      auto refreshing = in_.cache->refreshPreview(outgoing.chatId);
      co_await std::move(refreshing);
      if (in_.sender) in_.sender->kick();
      co_return pending;
    }
    // Without a known own user, or with content that cannot be sent, the message is stored as
    // failed and never enters the outbox.
    row = pending.withStatus(MessageStatus::failed);
    auto writing = db->messagesDao().upsertMessages({*row});
    co_await std::move(writing);
    auto refreshing = in_.cache->refreshPreview(outgoing.chatId);
    co_await std::move(refreshing);
    co_return row;
  } catch (...) {
    developerLog(kCachedMessagesLog, LogLevel::warning, QStringLiteral("could not queue a message: "), std::current_exception());
  }
  // No row means the failure came before the message was built. A failed row means the branch that
  // stores unsendable messages threw, so there is no second attempt.
  if (!row || row->status == MessageStatus::failed) co_return std::nullopt;
  // Queueing failed: keep the message as "failed" so the user can retry it
  // rather than lose it.
  try {
    auto db = co_await in_.cache->database();
    const Message failed = row->withStatus(MessageStatus::failed);
    auto writing = db->messagesDao().upsertMessages({failed});
    co_await std::move(writing);
    co_return failed;
  } catch (...) {
    developerLog(kCachedMessagesLog, LogLevel::warning, QStringLiteral("could not queue a message: "), std::current_exception());
  }
  co_return std::nullopt;
}

// Accepts only a failed row, so a second tap on retry, when the row is already sending, yields
// nothing and queues nothing.
QCoro::Task<CachedMessageRepository::PendingRow> CachedMessageRepository::requeue(QString clientId) {
  auto self = shared_from_this();
  try {
    auto db = co_await in_.cache->database();
    auto finding = db->messagesDao().messageByClientId(clientId);
    const std::optional<Message> existing = co_await std::move(finding);
    if (!existing || existing->status != MessageStatus::failed) co_return std::nullopt;
    const QDateTime now = in_.cache->now();
    // The time is set to now, so a retried message is placed by the retry and not by the first
    // attempt.
    const Message pending = existing->withSentAt(now).withStatus(MessageStatus::sending);
    const OutgoingMessage outgoing = outgoingOf(pending);
    auto writing = in_.outbox->queue(pending, outgoing, now);
    co_await std::move(writing);
    auto refreshing = in_.cache->refreshPreview(pending.chatId, true);
    co_await std::move(refreshing);
    if (in_.sender) in_.sender->kick();
    co_return pending;
  } catch (...) {
    developerLog(kCachedMessagesLog, LogLevel::warning, QStringLiteral("could not queue a retry: "), std::current_exception());
  }
  co_return std::nullopt;
}

// Turns a pending row into a stream of its states. Listeners share one result of the row task, but
// each has its own Follow state, so cancelling one leaves the others running.
Stream<Message> CachedMessageRepository::follow(QCoro::Task<PendingRow> rowTask) {
  // Started now: the row is written whether or not anyone listens.
  auto row = SharedResult<PendingRow>::of(std::move(rowTask));
  auto cache = in_.cache;
  return Stream<Message>([row, cache](Listener<Message> out) {
    struct Follow {
      Listener<Message> out;
      bool ended = false;
      std::optional<Message> last;
      Subscription watch;
    };
    auto state = std::make_shared<Follow>();
    state->out = std::move(out);
    auto end = [](const std::shared_ptr<Follow>& s) {
      if (s->ended) return;
      s->ended = true;
      s->watch.cancel();
      s->out.onDone();
    };
    // Everything is passed as a parameter because a coroutine lambda's captures live in the lambda
    // object, which is gone after the first suspension; parameters are moved or copied into the
    // coroutine frame. The state goes in as a weak pointer, so a waiting run does not keep a
    // dropped subscription alive.
    auto run = [](std::shared_ptr<SharedResult<PendingRow>> pending, std::shared_ptr<LocalCache> cache,
                  std::weak_ptr<Follow> weak, decltype(end) end) -> QCoro::Task<> {
      std::optional<Message> first;
      std::shared_ptr<TalvioDatabase> db;
      // Failures are absorbed here and show in the variables: without a row the stream ends empty,
      // and with a row but no database it delivers that row once and ends.
      try {
        first = co_await pending->get();
        if (first && first->status == MessageStatus::sending) db = co_await cache->database();
      } catch (...) {
      }
      auto s = weak.lock();
      if (!s || s->ended) co_return;
      if (!first) {
        end(s);
        co_return;
      }
      s->last = first;
      s->out.onData(*first);
      // Tested again because the listener may have cancelled from inside onData.
      if (s->ended || isTerminal(first->status) || !db) {
        end(s);
        co_return;
      }
      s->watch = db->messagesDao()
                     .watchByClientId(first->clientId)
                     .listen(
                         [weak, end](const std::optional<Message>& value) {
                           auto s = weak.lock();
                           if (!s || s->ended) return;
                           // The row was deleted, for instance by discard, so there is nothing
                           // left to follow.
                           if (!value) {
                             end(s);
                             return;
                           }
                           // Drops repeats, such as a first event from the watch that equals the
                           // row already delivered above.
                           if (s->last == value) return;
                           s->last = value;
                           s->out.onData(*value);
                           // The final state is delivered before the stream closes, so listeners
                           // see sent or failed and then done.
                           if (isTerminal(value->status)) end(s);
                         },
                         [weak](std::exception_ptr error) {
                           // An error from the watch is passed on without ending the stream; later
                           // values still arrive.
                           if (auto s = weak.lock(); s && !s->ended) s->out.onError(error);
                         });
    };
    spawn(run(row, cache, state, end));
    // Cancelling marks the state as ended without calling onDone; that call belongs to streams
    // that finish by themselves.
    return Subscription([state] {
      state->ended = true;
      state->watch.cancel();
    });
  });
}

QCoro::Task<Result<void>> CachedMessageRepository::discard(QString clientId) {
  auto self = shared_from_this();
  auto db = co_await in_.cache->database();
  auto finding = db->messagesDao().messageByClientId(clientId);
  const std::optional<Message> row = co_await std::move(finding);
  // Only failed messages can be discarded. One still sending may already be on its way and is
  // reported as not found, like an unknown id.
  if (!row || row->status != MessageStatus::failed) co_return Err{AppFailure::notFound()};
  auto removing = in_.outbox->removeFailed(*row);
  co_await std::move(removing);
  if (!row->content.attachments().isEmpty() && in_.sender) {
    auto releasing = in_.sender->releaseAttachment(clientId);
    co_await std::move(releasing);
  }
  // The remote is told in the background. The local removal is already done, so neither a delay
  // nor a failure there changes the answer.
  spawn([](std::shared_ptr<MessageRepository> remote, QString id) -> QCoro::Task<> {
    auto telling = remote->discard(id);
    co_await std::move(telling);
  }(in_.remote, clientId));
  co_return Ok<void>{};
}

// ---- changing sent messages ------------------------------------------------------------------

QCoro::Task<Result<void>> CachedMessageRepository::edit(QString messageId, QString text,
                                                        std::optional<std::set<QString>> mentions) {
  // Refused before the remote is asked, so text over the limit costs no request.
  if (messageTextLength(text) > kTextLimit) {
    co_return Err{AppFailure::validation(QStringLiteral("text"), QStringLiteral("too_long"))};
  }
  auto self = shared_from_this();
  auto asking = in_.remote->edit(messageId, text, mentions);
  const Result<void> result = co_await std::move(asking);
  // The store is touched only after the remote agreed, so a refused edit needs no rollback.
  if (!result.ok()) co_return result;
  auto db = co_await in_.cache->database();
  auto finding = db->messagesDao().messageById(messageId);
  const std::optional<Message> row = co_await std::move(finding);
  // From here on a missing row, or content whose text cannot be edited, is no error: the edit
  // succeeded remotely and there is just nothing to update locally.
  if (!row) co_return result;
  const std::optional<MessageContent> edited = row->content.withEditedText(text);
  if (!edited) co_return result;
  Message updated = row->withContent(*edited).withEditedAt(in_.cache->now());
  // Absent mentions leave the stored ones alone, while an empty set clears them.
  if (mentions) updated.mentions = *mentions;
  auto writing = db->messagesDao().upsertMessages({updated});
  co_await std::move(writing);
  auto refreshing = in_.cache->refreshPreview(row->chatId, true);
  co_await std::move(refreshing);
  co_return result;
}

QCoro::Task<Result<void>> CachedMessageRepository::remove(QString messageId) {
  auto self = shared_from_this();
  auto asking = in_.remote->remove(messageId);
  const Result<void> result = co_await std::move(asking);
  if (!result.ok()) co_return result;
  auto db = co_await in_.cache->database();
  // Read before the deletion, because the chat id needed to refresh the preview is gone with the
  // row.
  auto finding = db->messagesDao().messageById(messageId);
  const std::optional<Message> row = co_await std::move(finding);
  auto deleting = db->messagesDao().deleteById(messageId);
  co_await std::move(deleting);
  if (row) {
    auto refreshing = in_.cache->refreshPreview(row->chatId, true);
    co_await std::move(refreshing);
  }
  co_return result;
}

QCoro::Task<Result<void>> CachedMessageRepository::forward(QStringList messageIds, QSet<QString> chatIds) {
  return in_.remote->forward(std::move(messageIds), std::move(chatIds));
}

// ---- reactions ------------------------------------------------------------------------------

QList<MessageReaction> CachedMessageRepository::withoutMine(const QList<MessageReaction>& reactions) {
  QList<MessageReaction> result;
  for (const MessageReaction& reaction : reactions) {
    if (!reaction.mine) {
      result.append(reaction);
    } else if (reaction.count >= 2) {
      result.append(MessageReaction{reaction.emoji, reaction.count - 1, false});
    }
  }
  return result;
}

// Keeps at most one own reaction. With A at 2 including mine and B at 1, choosing B gives A at 1
// and B at 2, now mine. An emoji not present yet is appended with a count of 1.
QList<MessageReaction> CachedMessageRepository::withReaction(const QList<MessageReaction>& reactions,
                                                             const QString& emoji) {
  for (const MessageReaction& reaction : reactions) {
    // Returning early keeps the order: a sole own reaction would otherwise be removed and appended
    // again at the end.
    if (reaction.emoji == emoji && reaction.mine) return reactions;
  }
  QList<MessageReaction> result = withoutMine(reactions);
  bool placed = false;
  for (MessageReaction& reaction : result) {
    if (reaction.emoji == emoji) {
      reaction = MessageReaction{emoji, reaction.count + 1, true};
      placed = true;
      break;
    }
  }
  if (!placed) result.append(MessageReaction{emoji, 1, true});
  return result;
}

// Removes the own reaction only if it is this emoji; asking to remove A while B is mine changes
// nothing.
QList<MessageReaction> CachedMessageRepository::withoutReaction(const QList<MessageReaction>& reactions,
                                                                const QString& emoji) {
  for (const MessageReaction& reaction : reactions) {
    if (reaction.emoji == emoji && reaction.mine) return withoutMine(reactions);
  }
  return reactions;
}

QCoro::Task<Result<void>> CachedMessageRepository::changeReaction(
    QString messageId, std::function<QList<MessageReaction>(const QList<MessageReaction>&)> transform,
    std::function<QCoro::Task<Result<void>>()> call) {
  if (!isOnline()) co_return Err{AppFailure::network()};
  auto self = shared_from_this();
  auto db = co_await in_.cache->database();
  // Asked before the store shows the change: the remote then takes every read
  // already under way as older than this change.
  auto asking = call();
  // Applied to the row as it stands when written, not as it was read.
  auto showing = db->messagesDao().changeById(
      messageId, [transform](const Message& row) { return row.withReactions(transform(row.reactions)); });
  // The store write is awaited first, so the new reaction is visible while the remote is still
  // answering.
  const std::optional<Message> before = co_await std::move(showing);
  const Result<void> result = co_await std::move(asking);
  if (!result.ok() && before) {
    const QList<MessageReaction> shown = transform(before->reactions);
    const QList<MessageReaction> previous = before->reactions;
    // Undoes the change only if the row still has exactly the reactions shown by it. If a newer
    // update arrived meanwhile, putting the old list back would erase it.
    auto restoring = db->messagesDao().changeById(messageId, [shown, previous](const Message& row) {
      return row.reactions == shown ? row.withReactions(previous) : row;
    });
    co_await std::move(restoring);
  }
  co_return result;
}

QCoro::Task<Result<void>> CachedMessageRepository::react(QString messageId, QString emoji) {
  auto remote = in_.remote;
  return changeReaction(
      messageId, [emoji](const QList<MessageReaction>& list) { return withReaction(list, emoji); },
      [remote, messageId, emoji] { return remote->react(messageId, emoji); });
}

QCoro::Task<Result<void>> CachedMessageRepository::unreact(QString messageId, QString emoji) {
  auto remote = in_.remote;
  return changeReaction(
      messageId, [emoji](const QList<MessageReaction>& list) { return withoutReaction(list, emoji); },
      [remote, messageId, emoji] { return remote->unreact(messageId, emoji); });
}

QCoro::Task<Result<QList<MessageReactor>>> CachedMessageRepository::reactors(QString messageId) {
  if (!isOnline()) co_return Err{AppFailure::network()};
  auto asking = in_.remote->reactors(messageId);
  co_return co_await std::move(asking);
}

// ---- pins ----------------------------------------------------------------------------------

QCoro::Task<Result<void>> CachedMessageRepository::pin(QString messageId) { return in_.remote->pin(messageId); }
// Like pin and unpinAll, this leaves the cached pins alone; the list on screen changes when the
// pin mirror stores the remote's next list.
QCoro::Task<Result<void>> CachedMessageRepository::unpin(QString messageId) { return in_.remote->unpin(messageId); }
QCoro::Task<Result<void>> CachedMessageRepository::unpinAll(QString chatId) { return in_.remote->unpinAll(chatId); }

// The optional separates pins that were never stored from a stored, empty list. The former is
// filtered out, so listeners wait for a real answer, while an empty list is delivered as such.
Stream<QList<PinnedMessage>> CachedMessageRepository::watchPinned(QString chatId) {
  using Pins = std::optional<QList<PinnedMessage>>;
  auto mirror = pinMirrorOf(chatId);
  auto cache = in_.cache;
  std::function<QCoro::Task<Stream<Pins>>()> local = [cache, chatId]() -> QCoro::Task<Stream<Pins>> {
    auto db = co_await cache->database();
    co_return db->pinsDao().watchPins(chatId);
  };
  return mirroredCache<Pins>(local, mirror, [](const Pins& pins) { return !pins.has_value(); })
      .where([](const Pins& pins) { return pins.has_value(); })
      .map([](const Pins& pins) { return *pins; });
}

// ---- search ---------------------------------------------------------------------------------

QCoro::Task<Result<MessageSearchPage>> CachedMessageRepository::search(QString query, std::optional<QString> chatId,
                                                                       std::optional<QString> cursor) {
  auto remote = in_.remote;
  auto call = [remote, query, chatId, cursor] { return remote->search(query, chatId, cursor); };
  return searchOr(cursor, query, call, chatId, std::nullopt);
}

QCoro::Task<Result<MessageSearchPage>> CachedMessageRepository::searchSection(MessageSearchSection section,
                                                                              QString query,
                                                                              std::optional<QString> cursor) {
  auto remote = in_.remote;
  auto call = [remote, section, query, cursor] { return remote->searchSection(section, query, cursor); };
  return searchOr(cursor, query, call, std::nullopt, section);
}

// Shared path of both searches: the remote is asked first when online, and the cache answers when
// the remote cannot.
QCoro::Task<Result<MessageSearchPage>> CachedMessageRepository::searchOr(
    std::optional<QString> cursor, QString query, std::function<QCoro::Task<Result<MessageSearchPage>>()> remoteCall,
    std::optional<QString> chatId, std::optional<MessageSearchSection> section) {
  if (query.trimmed().isEmpty()) co_return Ok{MessageSearchPage{}};
  auto self = shared_from_this();
  // A follow-up page comes from the remote alone. The cursor is the remote's, and a local search
  // would start over and repeat hits.
  if (cursor) {
    auto asking = remoteCall();
    co_return co_await std::move(asking);
  }
  if (isOnline()) {
    auto asking = remoteCall();
    const Result<MessageSearchPage> result = co_await std::move(asking);
    const Err* err = result.err();
    if (!err) co_return result;
    const auto* validation = err->failure.as<AppFailureValidation>();
    // A refusal of the query itself also falls back, since the local search may still find matches
    // for text the backend rejects.
    const bool fallBack =
        err->failure.is<AppFailureNetwork>() || (validation && validation->field == QStringLiteral("query"));
    if (!fallBack) co_return result;
  }
  auto searching = searchCached(query, chatId, section);
  MessageSearchPage page;
  page.hits = co_await std::move(searching);
  co_return Ok{page};
}

// Lists spellings that differ in how words are separated, by spaces or by the zero width space
// U+200B. For "a b" these are the query itself and "a", U+200B, "b"; duplicates are left out, so a
// single word is searched once.
QStringList CachedMessageRepository::searchSpellings(const QString& query) {
  QStringList spellings{query};
  QString spaced = query;
  spaced.replace(QChar(0x200B), QLatin1Char(' '));
  if (!spellings.contains(spaced)) spellings.append(spaced);
  QString joined = spaced.trimmed();
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  joined.replace(kSpaces, QString(QChar(0x200B)));
  if (!spellings.contains(joined)) spellings.append(joined);
  return spellings;
}

QCoro::Task<QList<MessageSearchHit>> CachedMessageRepository::searchCached(
    QString query, std::optional<QString> chatId, std::optional<MessageSearchSection> section) {
  QList<MessageSearchHit> hits;
  if (searchTerms(query).isEmpty()) co_return hits;
  auto self = shared_from_this();
  const QStringList spellings = searchSpellings(query);
  auto db = co_await in_.cache->database();
  // Keyed by client id, so a message found under several spellings appears once.
  QHash<QString, Message> byClientId;
  for (const QString& variant : spellings) {
    auto searching = db->messagesDao().search(variant, chatId);
    const QList<Message> found = co_await std::move(searching);
    for (const Message& message : found) byClientId.insert(message.clientId, message);
  }
  QList<Message> messages = byClientId.values();
  // The hash has no useful order, so the hits are sorted here, newest first. This has to precede
  // the loop, which stops at the limit and would otherwise keep arbitrary messages.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const Message& a, const Message& b) { return a.sentAt > b.sentAt; });
  for (const Message& message : messages) {
    // Messages without a server id, such as ones not sent yet, are no search hits.
    if (!message.id) continue;
    if (section && searchSectionOf(message.content) != section) continue;
    const std::optional<QString> text = message.content.searchableText();
    if (!text || !searchSectionOf(message.content)) continue;
    QList<TextMatch> matches;
    // Matched against the query as typed, not the spelling that found the row, so a hit may come
    // without highlighted ranges.
    for (const SearchHit& hit : searchMatches(*text, query)) matches.append(TextMatch{hit.start, hit.end});
    hits.append(MessageSearchHit{message, matches, false});
    if (hits.size() >= kLocalHits) break;
  }
  co_return hits;
}

// ---- shared items ---------------------------------------------------------------------------

QCoro::Task<Result<QList<Message>>> CachedMessageRepository::sharedMessages(QString chatId, SharedKind kind,
                                                                            std::optional<QString> before) {
  auto self = shared_from_this();
  if (isOnline()) {
    auto asking = in_.remote->sharedMessages(chatId, kind, before);
    const Result<QList<Message>> result = co_await std::move(asking);
    const Err* err = result.err();
    // Any answer but a network failure is final; a refusal by the backend is not covered up with
    // cached items.
    if (!err || !err->failure.is<AppFailureNetwork>()) co_return result;
  }
  auto reading = sharedFromStore(chatId, kind, before);
  co_return co_await std::move(reading);
}

QCoro::Task<Result<QList<Message>>> CachedMessageRepository::sharedFromStore(QString chatId, SharedKind kind,
                                                                             std::optional<QString> before) {
  auto db = co_await in_.cache->database();
  std::optional<QDateTime> beforeTime;
  if (before) {
    auto finding = db->messagesDao().messageById(*before);
    const std::optional<Message> anchor = co_await std::move(finding);
    // An unknown anchor gives an empty page, not an error: without its time there is no place to
    // continue from, and starting at the newest item would repeat the list.
    if (!anchor) co_return Ok{QList<Message>{}};
    beforeTime = anchor->sentAt;
  }
  auto reading = db->messagesDao().matchingMessages(
      chatId, beforeTime, [kind](const Message& message) { return sharedKindMatches(kind, message.content); });
  const QList<Message> found = co_await std::move(reading);
  // Finding nothing for a first page says little, as the cache may be incomplete, so it is
  // reported as a network failure. On a later page it simply ends the list.
  if (found.isEmpty() && !before) co_return Err{AppFailure::network()};
  QList<Message> items;
  // One message may contribute several entries, so the result can be longer than the list of
  // messages found.
  for (const Message& message : found) items += sharedItemsOf(message);
  co_return Ok{items};
}

// ---- typing and lifecycle ---------------------------------------------------------------------

QCoro::Task<> CachedMessageRepository::setTyping(QString chatId, bool isTyping) {
  // Typing state is momentary, so it is dropped when offline instead of being queued.
  if (!isOnline()) co_return;
  auto telling = in_.remote->setTyping(chatId, isTyping);
  co_await std::move(telling);
}

Stream<QSet<QString>> CachedMessageRepository::watchTyping(QString chatId) { return in_.remote->watchTyping(chatId); }

QCoro::Task<> CachedMessageRepository::dispose() {
  if (disposed_) co_return;
  // Set before the first wait, so a second call during disposal returns at once and does not
  // dispose the mirrors again; it does not wait for the first call to finish.
  disposed_ = true;
  auto self = shared_from_this();
  for (const auto& mirror : mirrors_) {
    auto disposing = mirror->dispose();
    co_await std::move(disposing);
  }
  for (const auto& mirror : pinMirrors_) {
    auto disposing = mirror->dispose();
    co_await std::move(disposing);
  }
  // The windows close last, after the mirrors have stopped writing to the store.
  for (const auto& window : windows_) window->changes.close();
}

}  // namespace talvio
