/*
 * Turns backend pages into live lists of a chat's messages and keeps the local store in step with
 * them. Watching a chat runs two pollers: one reads the newest page through fetchNewest, the other
 * follows edits and deletions through fetchChanges and writes them to the store. Both go through
 * page and then map, which settles each item against known_, deleted_ and ownChanges_. Reads are
 * numbered by ReadTurn, so an answer that began before a local change or a deletion cannot undo
 * it. Instances come from create, and after dispose a fetch still under way may finish but the
 * store is already closed to it.
 */
#include "features/messages/data/api/api_message_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/realtime/realtime_feed.h"
#include "core/utils/clock.h"
#include "core/utils/json/iso_time.h"
#include "features/messages/data/api/dto/pinned_message_dto.h"
#include "features/messages/data/message_mappers.h"
#include "features/messages/data/thread_watermarks.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace talvio {

namespace {

const QString kApiMessagesLog = QStringLiteral("talvio.messages");

// Either sign is enough: an item with a deletedAt counts as deleted even when its flag is false.
bool isDeleted(const MessageResponseDto& item) { return item.deleted || item.deletedAt.has_value(); }

// Items without a seq are skipped, so 7, none, 5 gives 5. The result is empty for an empty list
// and for one where no item has a seq; callers must treat both as "position unknown".
std::optional<qint64> lowestSeq(const QList<MessageResponseDto>& items) {
  std::optional<qint64> lowest;
  for (const auto& item : items) {
    if (item.seq && (!lowest || *item.seq < *lowest)) lowest = item.seq;
  }
  return lowest;
}

std::optional<qint64> highestSeq(const QList<MessageResponseDto>& items) {
  std::optional<qint64> highest;
  for (const auto& item : items) {
    if (item.seq && (!highest || *item.seq > *highest)) highest = item.seq;
  }
  return highest;
}

// Sorts by send time, then by seq for messages sent in the same instant. A missing seq counts as 0
// and so lands below positive ones; full ties keep their incoming order because the sort is
// stable.
QList<Message> newestFirst(QList<Message> messages) {
  std::stable_sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) {
    if (a.sentAt != b.sentAt) return a.sentAt > b.sentAt;
    return a.seq.value_or(0) > b.seq.value_or(0);
  });
  return messages;
}

QString number(qint64 value) { return QString::number(value); }

}  // namespace

// Leaves the original untouched. An empty emoji together with myReactionKnown set means "known to
// have no reaction", which differs from not knowing. Without a time, the old updatedAt stays.
KnownMessage KnownMessage::withReaction(std::optional<QString> emoji, std::optional<QDateTime> at) const {
  KnownMessage copy = *this;
  copy.myReaction = std::move(emoji);
  copy.myReactionKnown = true;
  if (at) copy.updatedAt = at;
  return copy;
}

// A missing time loses to a present one, and two missing times give none. On a tie the first
// argument is returned.
std::optional<QDateTime> newer(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  if (!a) return b;
  if (!b) return a;
  return *a < *b ? b : a;
}

// Construction takes two steps because init calls weak_from_this, which yields an empty pointer
// until a shared_ptr owns the object. The constructor could not register these listeners itself.
std::shared_ptr<ApiMessageRepository> ApiMessageRepository::create(Inputs inputs) {
  auto repository = std::shared_ptr<ApiMessageRepository>(new ApiMessageRepository(std::move(inputs)));
  repository->init();
  return repository;
}

// clock_ is built from in_ and not from the moved-from argument, so in_ has to be declared before
// clock_ in the class.
ApiMessageRepository::ApiMessageRepository(Inputs inputs)
    : in_(std::move(inputs)), clock_(in_.clock ? *in_.clock : Clock::current()) {
  // Filling the gap here lets the other methods use the watermarks without a null check.
  if (!in_.watermarks) in_.watermarks = std::make_shared<ThreadWatermarks>();
}

// Only raises the flag and ends the subscriptions; closing the store and stopping the pollers is
// the work of dispose.
ApiMessageRepository::~ApiMessageRepository() {
  disposed_ = true;
  subscriptions_.cancelAll();
}

// The listeners hold weak pointers because their subscriptions are stored in the repository
// itself. A strong pointer there would form a cycle and keep it alive for good.
void ApiMessageRepository::init() {
  std::weak_ptr<ApiMessageRepository> weak = weak_from_this();
  if (in_.pinChanges) {
    subscriptions_ += in_.pinChanges->listen([weak](const QString& chatId) {
      auto self = weak.lock();
      if (!self || self->disposed_) return;
      // A chat without a pins poller is skipped. The poller is passed as a coroutine parameter and
      // not captured: parameters are copied into the coroutine frame, while the captures of this
      // temporary lambda would be gone after the first suspension.
      if (auto poller = self->pinsPollers_.value(chatId))
        spawn([](auto p) -> QCoro::Task<> { co_await p->pollNow(); }(poller));
    });
  }
  if (in_.lastMessageChanges) {
    subscriptions_ += in_.lastMessageChanges->listen([weak](const LastMessageChange& change) {
      if (auto self = weak.lock()) spawn(self->onLastMessage(change));
    });
  }
  if (in_.realtime) {
    subscriptions_ += in_.realtime->events().listen([weak](const RealtimeEvent& event) {
      if (auto self = weak.lock()) self->onRealtime(event);
    });
    // After a reconnect, watched chats are polled at once instead of waiting for their next
    // interval.
    subscriptions_ += in_.realtime->reconnected().listen([weak](const std::monostate&) {
      if (auto self = weak.lock()) self->refreshOpen();
    });
  }
}

// Ids come from the backend: each goes in as one encoded segment, so none can
// change which path is asked for.
QString ApiMessageRepository::messagesPath(const QString& chatId) {
  return apiPath({QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("mobile"), QStringLiteral("chats"),
                  chatId, QStringLiteral("messages")});
}
QString ApiMessageRepository::messagePath(const QString& chatId, const QString& messageId) {
  return messagesPath(chatId) + apiPath({messageId});
}
QString ApiMessageRepository::pinsPath(const QString& chatId) {
  return apiPath({QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("mobile"), QStringLiteral("chats"),
                  chatId, QStringLiteral("pins")});
}
// The id is already encoded by messagePath; the fixed suffix has nothing to encode, so it is
// appended as it is. The reaction and forward paths follow the same pattern.
QString ApiMessageRepository::pinPath(const QString& chatId, const QString& messageId) {
  return messagePath(chatId, messageId) + QStringLiteral("/pin");
}
QString ApiMessageRepository::reactionPath(const QString& chatId, const QString& messageId) {
  return messagePath(chatId, messageId) + QStringLiteral("/reaction");
}
QString ApiMessageRepository::forwardPath(const QString& chatId, const QString& messageId) {
  return messagePath(chatId, messageId) + QStringLiteral("/forward");
}
QString ApiMessageRepository::chatSearchPath(const QString& chatId) {
  return apiPath({QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("mobile"), QStringLiteral("chats"),
                  chatId, QStringLiteral("search")});
}
QString ApiMessageRepository::mediaPath(const QString& chatId) {
  return apiPath({QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("mobile"), QStringLiteral("chats"),
                  chatId, QStringLiteral("media")});
}

void ApiMessageRepository::log(const QString& text, std::exception_ptr error) const {
  developerLog(kApiMessagesLog, LogLevel::warning, text, std::move(error));
}

// ---- pollers ------------------------------------------------------------------

PollerOptions ApiMessageRepository::pollerOptions() const {
  PollerOptions options;
  options.socket = in_.socket;
  // Pollers get the repository's own clock, the one that also drives the hint timers, so a clock
  // passed in through the inputs governs both.
  options.clock = &clock_;
  return options;
}

// Gives one shared poller per chat and kind, created on first use. For a chat that already has
// one, the name, fetch and interval passed in are ignored.
template <class T>
std::shared_ptr<Poller<T>> ApiMessageRepository::pollerOf(QHash<QString, std::shared_ptr<Poller<T>>>& pollers,
                                                          const QString& chatId, const QString& name,
                                                          Fetch<T> fetch, std::chrono::milliseconds interval) {
  if (auto existing = pollers.value(chatId)) return existing;
  // The map owns the poller and the poller owns the fetch closure, so the closure must not own the
  // repository.
  std::weak_ptr<ApiMessageRepository> weak = weak_from_this();
  auto poller = std::make_shared<Poller<T>>(
      in_.monitor, name,
      [weak, chatId, fetch]() -> QCoro::Task<Result<T>> {
        // Once locked, self lives in the coroutine frame and keeps the repository alive until the
        // fetch has answered.
        auto self = weak.lock();
        if (!self || self->disposed_) co_return Err{AppFailure::unknown(QStringLiteral("disposed"))};
        auto task = ((*self).*fetch)(chatId);
        co_return co_await std::move(task);
      },
      in_.foreground, interval, pollerOptions());
  pollers.insert(chatId, poller);
  return poller;
}

std::shared_ptr<ApiMessageRepository::ThreadPoller> ApiMessageRepository::threadOf(const QString& chatId) {
  return pollerOf(threadPollers_, chatId, QStringLiteral("thread"), &ApiMessageRepository::fetchNewest, threadInterval);
}

std::shared_ptr<ApiMessageRepository::ChangesPoller> ApiMessageRepository::changesOf(const QString& chatId) {
  return pollerOf(changesPollers_, chatId, QStringLiteral("changes"), &ApiMessageRepository::fetchChanges,
                  changesInterval);
}

std::shared_ptr<ApiMessageRepository::PinsPoller> ApiMessageRepository::pinsOf(const QString& chatId) {
  return pollerOf(pinsPollers_, chatId, QStringLiteral("pins"), &ApiMessageRepository::fetchPins, pinsInterval);
}

// The pollers are found or created when this is called, but the subscriptions are made separately
// for each listener of the returned stream. Values of the changes feed are thrown away: its use
// lies in what fetchChanges writes to the store while it runs.
Stream<QList<Message>> ApiMessageRepository::watchMessages(QString chatId) {
  auto thread = threadOf(chatId);
  auto changes = changesOf(chatId);
  std::weak_ptr<ApiMessageRepository> weak = weak_from_this();
  return Stream<QList<Message>>([thread, changes, weak, chatId](Listener<QList<Message>> out) {
    // The changes feed runs while, and only while, someone watches the thread.
    Subscription feed = changes->values().listen([](const QDateTime&) {});
    Subscription values = thread->watch().listen(std::move(out));
    auto both = std::make_shared<std::pair<Subscription, Subscription>>(std::move(values), std::move(feed));
    // The order matters: settleDeleted keeps the chat's deleted ids while the thread poller still
    // has a listener, so this listener has to be cancelled first.
    return Subscription([both, weak, chatId] {
      both->first.cancel();
      both->second.cancel();
      if (auto self = weak.lock()) self->settleDeleted(chatId);
    });
  });
}

Stream<AppFailure> ApiMessageRepository::threadFailures(QString chatId) { return threadOf(chatId)->failures(); }

// ---- thread reads ---------------------------------------------------------------

QCoro::Task<Result<QList<MessageResponseDto>>> ApiMessageRepository::page(QString chatId, QString path,
                                                                          ApiQuery query) {
  // Held in the coroutine frame, this pointer keeps the repository alive across the waits below.
  // The same line does the same in the other coroutines.
  auto self = shared_from_this();
  GetOptions options;
  options.query = std::move(query);
  auto read = [](const ApiResponse& response) { return readMessagePage(response.body()); };
  auto request = in_.client->get(path, std::move(read), std::move(options));
  auto result = co_await std::move(request);
  if (const Err* err = result.err()) co_return *err;
  QList<MessageResponseDto> items;
  for (const MessageResponseDto& item : result.ok()->value) {
    // A per-chat page answers for its own chat only.
    if (item.chatId && !item.chatId->isEmpty() && *item.chatId != chatId) {
      // An item that names no chat is accepted as belonging to the one asked for; only a
      // different, non-empty id is dropped.
      log(QStringLiteral("dropped an item of another chat from a chat page"));
      continue;
    }
    items.append(item);
  }
  co_return Ok{items};
}

// Records a span of seqs as read. The span starts at 1 when the read reached the start of the
// chat, and ends at upTo when the caller knows the bound better than the items do. If either end
// is unknown, nothing is recorded.
void ApiMessageRepository::noteRead(const QString& chatId, const QList<MessageResponseDto>& items, bool reachesStart,
                                    std::optional<qint64> upTo) {
  const std::optional<qint64> high = upTo ? upTo : highestSeq(items);
  if (!high) return;
  const std::optional<qint64> low = reachesStart ? std::optional<qint64>(1) : lowestSeq(items);
  if (!low) return;
  in_.watermarks->noteRead(chatId, *low, *high);
}

// Reads the newest page, fills the gap between it and the store, maps the result, and looks
// further back if nothing in it is visible. Any failed request fails the whole read, before any
// span is recorded.
QCoro::Task<Result<QList<Message>>> ApiMessageRepository::fetchNewest(QString chatId) {
  auto self = shared_from_this();
  // The turn is taken before the request goes out, so its number shows which local changes the
  // answer may have missed.
  const ReadTurn turn(*this, chatId);
  const quint64 readNumber = turn.number();
  auto readNewest = page(chatId, messagesPath(chatId), ApiQuery{{QStringLiteral("limit"), number(newestPage)}});
  auto newest = co_await std::move(readNewest);
  if (const Err* err = newest.err()) co_return *err;
  const QList<MessageResponseDto> pageItems = newest.ok()->value;

  auto fill = catchUp(chatId, pageItems);
  auto gap = co_await std::move(fill);
  if (const Err* err = gap.err()) co_return *err;

  QList<MessageResponseDto> merged;
  QHash<QString, qsizetype> at;
  // The gap goes in first, then the newest page. An id found in both keeps its place from the gap
  // but takes the page's copy: gap 5, 6 and page 6, 7 give 5, 6, 7 with 6 from the page.
  for (const auto* list : {&gap.ok()->value, &pageItems}) {
    for (const MessageResponseDto& item : *list) {
      if (auto it = at.constFind(item.id); it != at.constEnd()) {
        merged[*it] = item;
      } else {
        at.insert(item.id, merged.size());
        merged.append(item);
      }
    }
  }
  auto mapping = map(merged, chatId, std::nullopt, false, readNumber);
  QList<Message> messages = co_await std::move(mapping);
  // Judged by the page alone, since gap items would inflate the count. Fewer items than asked for
  // means nothing older exists.
  bool reachesStart = pageItems.size() < newestPage;
  // A full page with nothing to show, such as one of deleted messages only, does not mean an empty
  // chat, so older pages are tried. After a short page there would be nothing older to find.
  if (messages.isEmpty() && pageItems.size() >= newestPage) {
    auto looking = visibleBefore(chatId, pageItems, newestPage, readNumber);
    auto lookBack = co_await std::move(looking);
    if (const Err* err = lookBack.err()) co_return *err;
    messages = lookBack.ok()->value.messages;
    merged += lookBack.ok()->value.items;
    // An empty look-back proves nothing about the start, because visibleBefore also returns one
    // when it had no page to ask for.
    reachesStart = lookBack.ok()->value.items.size() < newestPage && !lookBack.ok()->value.items.isEmpty();
  }
  auto forgetting = forgetDeleted(chatId, merged);
  co_await std::move(forgetting);
  // Dispose may have happened during the waits, and the watermarks can be an object handed in from
  // outside, so they are left alone then.
  if (!disposed_) noteRead(chatId, merged, reachesStart);
  co_return Ok{newestFirst(messages)};
}

// Fetches the messages between the newest stored seq and the page just read. With 120 stored and
// 171 the lowest on the page, it asks for what follows 120 until it has reached 170.
QCoro::Task<Result<QList<MessageResponseDto>>> ApiMessageRepository::catchUp(QString chatId,
                                                                             QList<MessageResponseDto> items) {
  auto self = shared_from_this();
  QList<MessageResponseDto> result;
  const std::optional<qint64> lowest = lowestSeq(items);
  if (!lowest) co_return Ok{result};
  auto readStored = in_.context->newestCachedSeq(chatId);
  const std::optional<qint64> stored = co_await std::move(readStored);
  // With nothing stored there is no older part to join up with, and a stored 170 against a lowest
  // of 171 already touches the page. Neither needs a request.
  if (!stored || *stored >= *lowest - 1) co_return Ok{result};
  qint64 after = *stored;
  int rounds = 0;
  while (after < *lowest - 1) {
    // Past the round limit the stored thread is given up instead of being left with a hole. The
    // stored thread, the cursor in memory and the watermarks go together, since each describes the
    // history being dropped. The empty result lets fetchNewest carry on with the newest page
    // alone.
    if (rounds >= gapRounds) {
      log(QStringLiteral("a gap of over 10000 messages: reloading"));
      auto forgetting = in_.context->forgetThread(chatId);
      co_await std::move(forgetting);
      changesCursors_.remove(chatId);
      in_.watermarks->forget(chatId);
      co_return Ok{QList<MessageResponseDto>{}};
    }
    // The last of these pages may run beyond the gap into the newest page; fetchNewest merges such
    // duplicates by id.
    auto reading =
        page(chatId, messagesPath(chatId),
             ApiQuery{{QStringLiteral("afterSeq"), number(after)}, {QStringLiteral("limit"), number(gapPage)}});
    auto read = co_await std::move(reading);
    if (const Err* err = read.err()) co_return *err;
    const QList<MessageResponseDto>& items = read.ok()->value;
    result += items;
    const std::optional<qint64> highest = highestSeq(items);
    // Without a highest seq, the position could not advance and the next round would ask for the
    // same page again.
    if (items.size() < gapPage || !highest) break;
    after = *highest;
    rounds += 1;
  }
  co_return Ok{result};
}

// Steps back page by page until one has something visible. The result's items gather the raw items
// of each page fetched here, so callers can handle the deletions among them, while its messages
// come from the last page alone.
QCoro::Task<Result<ApiMessageRepository::LookBack>> ApiMessageRepository::visibleBefore(QString chatId,
                                                                                        QList<MessageResponseDto> first,
                                                                                        int size, quint64 readNumber) {
  auto self = shared_from_this();
  QList<MessageResponseDto> current = first;
  LookBack found;
  const int limit = std::clamp(size, 1, 100);
  for (int round = 0; round < lookBackRounds; ++round) {
    const std::optional<qint64> lowest = lowestSeq(current);
    // Going on needs a seq to ask before, a full page, since a short one was the last, and a
    // lowest seq above 1.
    if (!lowest || current.size() < size || *lowest <= 1) break;
    auto reading =
        page(chatId, messagesPath(chatId),
             ApiQuery{{QStringLiteral("beforeSeq"), number(*lowest)}, {QStringLiteral("limit"), number(limit)}});
    auto read = co_await std::move(reading);
    if (const Err* err = read.err()) co_return *err;
    current = read.ok()->value;
    found.items += current;
    auto mapping = map(current, chatId, std::nullopt, false, readNumber);
    found.messages = co_await std::move(mapping);
    if (!found.messages.isEmpty()) co_return Ok{found};
  }
  // The last page was full and still showed nothing. This is a failure and not an empty list,
  // which a caller would take for the end of the history.
  if (current.size() >= size) {
    co_return Err{AppFailure::unknown(QStringLiteral("only deleted messages, page after page"))};
  }
  co_return Ok{found};
}

QCoro::Task<> ApiMessageRepository::forgetDeleted(QString chatId, QList<MessageResponseDto> items) {
  QSet<QString> ids;
  for (const auto& item : items) {
    if (isDeleted(item)) ids.insert(item.id);
  }
  if (ids.isEmpty()) co_return;
  // Noted before the write is awaited, so a map that runs in the meantime already leaves these
  // messages out.
  noteDeleted(chatId, ids);
  auto self = shared_from_this();
  auto applying = in_.context->applyChanges(chatId, ids, {});
  co_await std::move(applying);
}

// map filters by these ids, because a read begun before a deletion can still carry the message as
// live. The check for empty input avoids creating an entry for the chat.
void ApiMessageRepository::noteDeleted(const QString& chatId, const QSet<QString>& ids) {
  if (!ids.isEmpty()) deleted_[chatId] += ids;
}

// Marks a read as under way for as long as the object lives. Numbers rise across all chats, while
// the running count is kept per chat. It holds a plain reference to the repository, so coroutines
// declare self before their turn: locals are destroyed in reverse order and the destructor still
// needs the owner.
ApiMessageRepository::ReadTurn::ReadTurn(ApiMessageRepository& owner, QString chatId)
    : owner_(owner), chatId_(std::move(chatId)), number_(++owner.reads_) {
  owner_.readsUnderWay_[chatId_] += 1;
}

ApiMessageRepository::ReadTurn::~ReadTurn() {
  auto it = owner_.readsUnderWay_.find(chatId_);
  if (it == owner_.readsUnderWay_.end()) return;
  if (--*it > 0) return;
  // Erased before the call below, because settleDeleted returns early while the chat has an entry
  // here.
  owner_.readsUnderWay_.erase(it);
  owner_.settleDeleted(chatId_);
}

// Drops the remembered deletions once nobody watches the chat and no read is in flight. Any
// earlier, a late answer could bring a deleted message back. It runs when either condition may
// have just become true: after the last read and after a listener leaves.
void ApiMessageRepository::settleDeleted(const QString& chatId) {
  if (readsUnderWay_.contains(chatId)) return;
  const auto thread = threadPollers_.value(chatId);
  if (thread && thread->hasListener()) return;
  deleted_.remove(chatId);
}

// Loads the page before a message. The position comes from the cursor or is looked up by id; if
// neither gives a seq, the answer is not found. At seq 1 nothing can be older, so the list is
// empty without a request.
QCoro::Task<Result<QList<Message>>> ApiMessageRepository::loadEarlier(QString chatId, MessageCursor before) {
  auto self = shared_from_this();
  std::optional<qint64> seq = before.seq;
  if (!seq) {
    auto lookup = seqOf(before.id);
    seq = co_await std::move(lookup);
  }
  if (!seq) co_return Err{AppFailure::notFound()};
  if (*seq <= 1) co_return Ok{QList<Message>{}};
  const ReadTurn turn(*this, chatId);
  const quint64 readNumber = turn.number();
  auto reading =
      page(chatId, messagesPath(chatId),
           ApiQuery{{QStringLiteral("beforeSeq"), number(*seq)}, {QStringLiteral("limit"), number(olderPage)}});
  auto read = co_await std::move(reading);
  if (const Err* err = read.err()) co_return *err;
  QList<MessageResponseDto> items = read.ok()->value;
  auto mapping = map(items, chatId, std::nullopt, false, readNumber);
  QList<Message> messages = co_await std::move(mapping);
  bool reachesStart = items.size() < olderPage;
  if (messages.isEmpty() && items.size() >= olderPage) {
    auto looking = visibleBefore(chatId, items, olderPage, readNumber);
    auto lookBack = co_await std::move(looking);
    if (const Err* err = lookBack.err()) co_return *err;
    messages = lookBack.ok()->value.messages;
    // The raw items of the look-back join the page, so the steps below cover its deletions and its
    // span too.
    items += lookBack.ok()->value.items;
    reachesStart = lookBack.ok()->value.items.size() < olderPage && !lookBack.ok()->value.items.isEmpty();
  }
  auto forgetting = forgetDeleted(chatId, items);
  co_await std::move(forgetting);
  // The span ends right before the requested position even if the highest items are missing.
  // Before seq 51, a full page holding 21 to 48 records 21 to 50, and an empty page records 1 to
  // 50.
  if (!disposed_) noteRead(chatId, items, reachesStart || items.isEmpty(), *seq - 1);
  co_return Ok{newestFirst(messages)};
}

// Follows the chat's edits and deletions from a cursor and writes them to the store, page by page.
// The cursor is taken from memory, else from the store, else set to the send time of the oldest
// stored message, else to now, as an empty store has nothing to correct.
QCoro::Task<Result<QDateTime>> ApiMessageRepository::fetchChanges(QString chatId) {
  auto self = shared_from_this();
  // A poll resumed after dispose (the container's end settles the store's
  // load) stops there: the clock, client and cache it was given may be gone.
  const auto gone = [this] { return disposed_; };
  const Err disposedErr{AppFailure::unknown(QStringLiteral("disposed"))};
  const ReadTurn turn(*this, chatId);
  const quint64 readNumber = turn.number();
  std::optional<ChangesCursor> cursor;
  if (auto it = changesCursors_.constFind(chatId); it != changesCursors_.constEnd()) cursor = *it;
  if (!cursor) {
    auto reading = in_.context->changesCursor(chatId);
    cursor = co_await std::move(reading);
    if (gone()) co_return disposedErr;
  }
  if (!cursor) {
    auto oldest = in_.context->oldestCachedSentAt(chatId);
    const std::optional<QDateTime> since = co_await std::move(oldest);
    if (gone()) co_return disposedErr;
    cursor = ChangesCursor{std::nullopt, since.value_or(clock_.now().toUTC())};
  }
  // The cap bounds the work of one poll. The cursor has moved with each page, so the next poll
  // goes on where this one stopped.
  for (int round = 0; round < changesRounds; ++round) {
    ApiQuery query{{QStringLiteral("since"), formatIsoInstant(cursor->since.toUTC())},
                   {QStringLiteral("afterId"), cursor->afterId},
                   {QStringLiteral("limit"), number(changesPage)}};
    auto reading = page(chatId, messagesPath(chatId) + QStringLiteral("/changes"), query);
    auto read = co_await std::move(reading);
    if (gone()) co_return disposedErr;
    if (const Err* err = read.err()) co_return *err;
    const QList<MessageResponseDto> items = read.ok()->value;
    if (items.isEmpty()) break;
    QSet<QString> deleted;
    QList<MessageResponseDto> changed;
    for (const auto& item : items) {
      if (isDeleted(item)) {
        deleted.insert(item.id);
      } else {
        changed.append(item);
      }
    }
    auto mapping = map(changed, chatId, std::nullopt, false, readNumber);
    QList<Message> mapped = co_await std::move(mapping);
    if (gone()) co_return disposedErr;
    // Written before the cursor moves: if the run stops in between, the same changes are asked for
    // again instead of being skipped.
    auto writing = writeOutsideThread(chatId, deleted, mapped);
    co_await std::move(writing);
    if (gone()) co_return disposedErr;
    const MessageResponseDto& last = items.last();
    QDateTime since = cursor->since;
    // The cursor takes the first of these times the last item has, or keeps the old one. The
    // item's id goes with it in the next request, as a time alone cannot tell apart items changed
    // in the same instant.
    if (last.updatedAt) {
      since = *last.updatedAt;
    } else if (last.deletedAt) {
      since = *last.deletedAt;
    } else if (last.editedAt) {
      since = *last.editedAt;
    } else if (last.createdAt) {
      since = *last.createdAt;
    }
    cursor = ChangesCursor{last.id, since};
    changesCursors_.insert(chatId, *cursor);
    auto saving = in_.context->saveChangesCursor(chatId, *cursor);
    co_await std::move(saving);
    if (gone()) co_return disposedErr;
    if (items.size() < changesPage) break;
  }
  // Matters when the first page is empty. A start set to now at 10:00 must still be the start at
  // the 10:01 poll; choosing a new now there would miss a change made in between.
  changesCursors_.insert(chatId, *cursor);
  co_return Ok{cursor->since};
}

// ---- re-poll triggers -------------------------------------------------------------

void ApiMessageRepository::hintThread(const QString& chatId) {
  auto poller = threadPollers_.value(chatId);
  // One pending timer per chat is enough: further hints during the delay fold into the same poll.
  if (!poller || !poller->hasListener() || hintTimers_.contains(chatId)) return;
  std::weak_ptr<ApiMessageRepository> weak = weak_from_this();
  hintTimers_.insert(chatId, std::shared_ptr<TimerHandle>(clock_.startTimer(hintDelay, [weak, chatId] {
                       auto self = weak.lock();
                       if (!self) return;
                       // Removed before polling, so that a hint arriving during the poll can start
                       // a new timer.
                       self->hintTimers_.remove(chatId);
                       if (self->disposed_) return;
                       // Looked up again, since the chat may have been forgotten or its last
                       // watcher may have left during the delay.
                       auto poller = self->threadPollers_.value(chatId);
                       if (poller && poller->hasListener())
                         spawn([](auto p) -> QCoro::Task<> { co_await p->pollNow(); }(poller));
                     })));
}

// Polls the thread again only if the watched list does not yet reflect the announced message.
QCoro::Task<> ApiMessageRepository::onLastMessage(LastMessageChange change) {
  auto self = shared_from_this();
  if (disposed_) co_return;
  auto poller = threadPollers_.value(change.chatId);
  if (!poller || !poller->hasListener()) co_return;
  if (poller->isPolling()) {
    // Looked at again once the poll in flight has answered.
    auto joining = poller->pollNow();
    co_await std::move(joining);
    // Checked again because the wait above leaves time for a dispose or for the last watcher to
    // leave.
    if (disposed_ || !poller->hasListener()) co_return;
  }
  if (hintTimers_.contains(change.chatId)) co_return;
  // This copy owns the list that found points into, so it has to outlive found.
  const auto last = poller->value();
  const Message* found = nullptr;
  if (last) {
    for (const Message& message : *last) {
      if (message.seq == change.seq) {
        found = &message;
        break;
      }
    }
  }
  // Two cases call for a poll: the message is not in the list, or it has been read but is shown
  // otherwise. Any other status difference waits for the regular interval.
  if (!found || (change.status == MessageStatus::read && found->status != MessageStatus::read)) {
    hintThread(change.chatId);
  }
}

// Each poller is judged by its own listeners, so a chat where only the pins are watched refreshes
// only its pins.
void ApiMessageRepository::refreshOpen() {
  if (disposed_) return;
  const auto poll = [](auto poller) -> QCoro::Task<> { co_await poller->pollNow(); };
  for (const auto& poller : threadPollers_) {
    if (poller->hasListener()) spawn(poll(poller));
  }
  for (const auto& poller : changesPollers_) {
    if (poller->hasListener()) spawn(poll(poller));
  }
  for (const auto& poller : pinsPollers_) {
    if (poller->hasListener()) spawn(poll(poller));
  }
}

// Clears what is held in memory for these chats. Pollers leave their map before being disposed, so
// no lookup can return one that is shutting down.
void ApiMessageRepository::forgetChats(const QSet<QString>& chatIds) {
  for (const QString& chatId : chatIds) {
    if (auto poller = threadPollers_.take(chatId)) poller->dispose();
    if (auto poller = changesPollers_.take(chatId)) poller->dispose();
    if (auto poller = pinsPollers_.take(chatId)) poller->dispose();
    changesCursors_.remove(chatId);
    hintTimers_.remove(chatId);
    typingTimers_.remove(chatId);
    typingChanged(chatId);
    pinsSaid_.remove(chatId);
    pinsRereads_.remove(chatId);
    pinsAppliedAt_.remove(chatId);
    pinsRereadTimers_.remove(chatId);
    deleted_.remove(chatId);
    in_.watermarks->forget(chatId);
  }
  // This map is keyed by message id, so the chat's entries have to be found by a scan. erase
  // returns the next position, which is why the loop steps forward only for entries it keeps.
  for (auto it = known_.begin(); it != known_.end();) {
    it = chatIds.contains(it->chatId) ? known_.erase(it) : std::next(it);
  }
  for (auto it = mediaCursors_.begin(); it != mediaCursors_.end();) {
    it = chatIds.contains(it->first.first) ? mediaCursors_.erase(it) : std::next(it);
  }
}

QCoro::Task<> ApiMessageRepository::dispose() {
  if (disposed_) co_return;
  // Set before anything is torn down, so a coroutine that resumes later sees it. A second call
  // finds it set and does nothing.
  disposed_ = true;
  // Polls and reads still under way keep running to their end: they must
  // not write into a store that a sign-out or the next stack now owns.
  in_.context->close();
  subscriptions_.cancelAll();
  hintTimers_.clear();
  typingTimers_.clear();
  for (const auto& controller : typingControllers_) controller->close();
  typingControllers_.clear();
  pinsRereadTimers_.clear();
  // Disposed one by one before the maps are cleared: a stream from watchMessages may still share a
  // poller, and clearing the map alone would leave that one running.
  for (const auto& poller : threadPollers_) poller->dispose();
  for (const auto& poller : changesPollers_) poller->dispose();
  for (const auto& poller : pinsPollers_) poller->dispose();
  threadPollers_.clear();
  changesPollers_.clear();
  pinsPollers_.clear();
  co_return;
}

bool ApiMessageRepository::polling(const QString& chatId) const {
  const auto thread = threadPollers_.value(chatId);
  const auto changes = changesPollers_.value(chatId);
  const auto pins = pinsPollers_.value(chatId);
  return (thread && thread->isPolling()) || (changes && changes->isPolling()) || (pins && pins->isPolling());
}

// ---- known messages and mapping ----------------------------------------------------------

std::optional<KnownMessage> ApiMessageRepository::known(const QString& messageId) const {
  // Returns a copy, so the caller's value holds even when remember changes the map afterwards.
  const auto it = known_.constFind(messageId);
  if (it == known_.constEnd()) return std::nullopt;
  return *it;
}

// Updates what is known of a message, merging with the earlier entry where the item is silent.
void ApiMessageRepository::remember(const MessageResponseDto& item, const QString& chatId, bool fromSocket) {
  const std::optional<KnownMessage> old = known(item.id);
  KnownMessage entry;
  entry.chatId = item.chatId && !item.chatId->isEmpty() ? *item.chatId : chatId;
  entry.seq = item.seq;
  // An item from the socket is not taken as saying which reaction is the viewer's, so the earlier
  // knowledge is carried over. An item from a read is: if no reaction is marked as the viewer's,
  // it is now known that there is none.
  if (fromSocket) {
    entry.myReaction = old ? old->myReaction : std::nullopt;
    entry.myReactionKnown = old ? old->myReactionKnown : false;
  } else {
    for (const ReactionSummaryDto& reaction : item.reactions) {
      if (reaction.reactedByMe) {
        entry.myReaction = reaction.emoji;
        break;
      }
    }
    entry.myReactionKnown = true;
  }
  // The time never moves back, even if an older item arrives late. The staleness check in map
  // depends on that.
  entry.updatedAt = newer(old ? old->updatedAt : std::nullopt, item.updatedAt ? item.updatedAt : item.editedAt);
  entry.senderId = item.sender ? std::optional<QString>(item.sender->id) : (old ? old->senderId : std::nullopt);
  known_.insert(item.id, entry);
}

// Converts raw items to messages in stages: set stale ones apart, fetch names, clear quotes of
// deleted messages, build the remaining quotes, convert, and finally patch the stale ones from the
// store. Without a read number, the check against local changes is skipped.
QCoro::Task<QList<Message>> ApiMessageRepository::map(QList<MessageResponseDto> items, QString chatId,
                                                      std::optional<QString> clientId, bool fromSocket,
                                                      std::optional<quint64> read) {
  auto self = shared_from_this();
  // Decided and remembered before the first wait, so a later call sees them.
  QSet<QString> stale;
  for (const MessageResponseDto& item : items) {
    if (!fromSocket && read && predatesOwnChange(item.id, *read)) {
      stale.insert(item.id);
      continue;
    }
    // Only a strictly older item is stale: with 10:05 known, one from 10:03 is held back and
    // another from 10:05 is accepted.
    if (!fromSocket && item.updatedAt) {
      const auto entry = known(item.id);
      if (entry && entry->updatedAt && *item.updatedAt < *entry->updatedAt) {
        stale.insert(item.id);
        continue;
      }
    }
    remember(item, chatId, fromSocket);
  }

  QSet<QString> personIds;
  for (const MessageResponseDto& item : items) {
    // System events carry the ids of people as free JSON. The type checks matter, since reading a
    // non-string value as a string would throw.
    if (!item.systemEvent || !item.systemEvent->json().is_object()) continue;
    const Json& event = item.systemEvent->json();
    if (auto it = event.find("actorId"); it != event.end() && it->is_string()) {
      personIds.insert(QString::fromStdString(it->get<std::string>()));
    }
    if (auto it = event.find("targetIds"); it != event.end() && it->is_array()) {
      for (const Json& target : *it) {
        if (target.is_string()) personIds.insert(QString::fromStdString(target.get<std::string>()));
      }
    }
  }
  auto naming = in_.context->namesOf(personIds);
  QHash<QString, QString> names = co_await std::move(naming);

  // A reply whose quoted message the backend marks deleted still holds the quote
  // in the store when the deletion passed this device by; a copy without a quote
  // never takes one away there, so the quoted message goes from the store first.
  QSet<QString> goneQuotes;
  for (const MessageResponseDto& item : items) {
    if (!item.replyTo || !item.replyTo->deleted || goneQuotes.contains(item.replyTo->id)) continue;
    auto lookup = in_.context->cachedMessage(chatId, item.id);
    const std::optional<Message> stored = co_await std::move(lookup);
    if (stored && stored->replyTo && stored->replyTo->messageId == item.replyTo->id) goneQuotes.insert(item.replyTo->id);
  }
  if (!goneQuotes.isEmpty()) {
    auto dropping = in_.context->applyChanges(chatId, goneQuotes, {});
    co_await std::move(dropping);
  }

  QHash<QString, QuotedMessage> quotes;
  QHash<QString, Message> quotedStored;
  for (const MessageResponseDto& item : items) {
    // Each quoted message is looked up once, even if several replies quote it. The stored version
    // is preferred, and only if there is none is the quoted message searched for among the items
    // of this same answer.
    if (!item.replyTo || item.replyTo->deleted || quotes.contains(item.replyTo->id) ||
        quotedStored.contains(item.replyTo->id)) {
      continue;
    }
    auto lookup = in_.context->cachedMessage(chatId, item.replyTo->id);
    const std::optional<Message> stored = co_await std::move(lookup);
    if (stored) {
      quotedStored.insert(item.replyTo->id, *stored);
      continue;
    }
    for (const MessageResponseDto& other : items) {
      if (other.id != item.replyTo->id) continue;
      if (auto quote = quoteFromAnswer(other, *item.replyTo)) quotes.insert(item.replyTo->id, *quote);
      break;
    }
  }
  if (!quotedStored.isEmpty()) {
    QSet<QString> senders;
    for (const Message& stored : quotedStored) senders.insert(stored.senderId);
    auto naming2 = in_.context->namesOf(senders);
    const QHash<QString, QString> senderNames = co_await std::move(naming2);
    for (const MessageResponseDto& item : items) {
      if (!item.replyTo) continue;
      const auto it = quotedStored.constFind(item.replyTo->id);
      if (it == quotedStored.constEnd()) continue;
      QString name = senderNames.value(it->senderId);
      // If the store has no name for the sender, the one sent along with the reply is used.
      if (name.isEmpty()) name = item.replyTo->senderName.value_or(QString());
      quotes.insert(item.replyTo->id, QuotedMessage{item.replyTo->id, PersonRef{it->senderId, name}, it->content});
    }
  }

  // Both lookups refer to locals of this coroutine, so they must not be kept beyond this call.
  const NameOf nameOf = [&names](const QString& id) -> std::optional<QString> {
    const auto it = names.constFind(id);
    if (it == names.constEnd()) return std::nullopt;
    return *it;
  };
  const QuoteOf quoteOf = [&quotes](const QString& id) -> std::optional<QuotedMessage> {
    const auto it = quotes.constFind(id);
    if (it == quotes.constEnd()) return std::nullopt;
    return *it;
  };
  QList<Message> messages;
  // Read after the last wait before conversion, so deletions noted while names and quotes were
  // loading also count.
  const QSet<QString> deleted = deleted_.value(chatId);
  for (const MessageResponseDto& item : items) {
    if (deleted.contains(item.id)) continue;
    if (auto message = messageFromDto(item, chatId, clientId, nameOf, quoteOf)) messages.append(*message);
  }
  if (stale.isEmpty()) co_return messages;
  for (Message& message : messages) {
    if (!message.id || !stale.contains(*message.id)) continue;
    // Stale items were converted like the rest, then have their changeable parts replaced by the
    // stored version.
    auto keeping = newerFromCache(message, *message.id);
    message = co_await std::move(keeping);
  }
  co_return messages;
}

// Takes content, edit and update times, and reactions from the store; everything else, such as the
// status, stays as the read gave it. Without a stored copy, the read's version is all there is.
QCoro::Task<Message> ApiMessageRepository::newerFromCache(Message message, QString id) {
  auto self = shared_from_this();
  auto lookup = in_.context->cachedMessage(message.chatId, id);
  const std::optional<Message> stored = co_await std::move(lookup);
  if (!stored) co_return message;
  log(QStringLiteral("a read older than the message version applied: kept the newer"));
  message.content = stored->content;
  message.editedAt = stored->editedAt;
  message.updatedAt = stored->updatedAt;
  message.reactions = stored->reactions;
  co_return message;
}

QCoro::Task<> ApiMessageRepository::writeOutsideThread(QString chatId, QSet<QString> removedIds,
                                                       QList<Message> messages) {
  if (removedIds.isEmpty() && messages.isEmpty()) co_return;
  noteDeleted(chatId, removedIds);
  auto self = shared_from_this();
  auto applying = in_.context->applyChanges(chatId, removedIds, messages);
  co_await std::move(applying);
  // Told only after the store has the change. The poller is looked up after the wait, so a chat
  // forgotten in the meantime has none to tell.
  if (auto poller = threadPollers_.value(chatId)) poller->markChangedElsewhere();
}

// Only an id that was found is kept. After a failure or an empty answer the next call asks again,
// and callers get an empty result instead of an exception.
QCoro::Task<std::optional<QString>> ApiMessageRepository::viewer() {
  if (viewerId_) {
    // A copy of its own: g++ 12 returns a member named in co_return emptied.
    const std::optional<QString> cached = viewerId_;
    co_return cached;
  }
  auto self = shared_from_this();
  try {
    std::optional<QString> id;
    if (in_.viewerLookup) {
      auto lookup = in_.viewerLookup();
      id = co_await std::move(lookup);
    }
    viewerId_ = id;
    co_return id;
  } catch (...) {
    log(QStringLiteral("the signed-in person is unknown: "), std::current_exception());
  }
  co_return std::nullopt;
}

// Changes to the same message may overlap, hence a count and not a flag. Each call needs a
// matching endOwnChange; until then, reads of this message are treated as outdated.
void ApiMessageRepository::beginOwnChange(const QString& messageId) { ownChanges_[messageId].underWay += 1; }

void ApiMessageRepository::endOwnChange(const QString& messageId, bool applied) {
  auto it = ownChanges_.find(messageId);
  if (it == ownChanges_.end()) return;
  it->underWay -= 1;
  // The fence is the number of the newest read begun so far. If that is 12 when the change is
  // answered, reads up to 12 may have missed it, while read 13 must include it. A change that was
  // not applied leaves the fence as it was.
  if (applied) it->fence = reads_;
  if (it->underWay <= 0 && it->fence == 0) ownChanges_.erase(it);
}

// Besides answering, this clears the entry once a read newer than the fence comes by.
bool ApiMessageRepository::predatesOwnChange(const QString& messageId, quint64 read) {
  auto it = ownChanges_.find(messageId);
  if (it == ownChanges_.end()) return false;
  if (it->underWay > 0 || read <= it->fence) return true;
  // A read begun after every change was answered sees them all: nothing to hold any more.
  ownChanges_.erase(it);
  return false;
}

// Tries memory first, then the store across all chats. An empty result means this device knows no
// chat for the message.
QCoro::Task<std::optional<QString>> ApiMessageRepository::chatOf(QString messageId) {
  if (const auto entry = known(messageId)) co_return entry->chatId;
  auto self = shared_from_this();
  auto lookup = in_.context->cachedMessageAnywhere(messageId);
  const std::optional<Message> stored = co_await std::move(lookup);
  if (stored) co_return stored->chatId;
  co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> ApiMessageRepository::seqOf(QString messageId) {
  // A known entry without a seq is not an answer yet; the store may still have one.
  if (const auto entry = known(messageId); entry && entry->seq) co_return entry->seq;
  auto self = shared_from_this();
  auto lookup = in_.context->cachedMessageAnywhere(messageId);
  const std::optional<Message> stored = co_await std::move(lookup);
  if (stored) co_return stored->seq;
  co_return std::nullopt;
}

// Runs an action that needs the chat when only the message id is at hand. If the chat cannot be
// found, the action is not started. The action is awaited here, so its captures stay alive in this
// frame until it is done.
QCoro::Task<Result<void>> ApiMessageRepository::inChatOf(
    QString messageId, std::function<QCoro::Task<Result<void>>(QString chatId)> action) {
  auto self = shared_from_this();
  auto finding = chatOf(messageId);
  const std::optional<QString> chatId = co_await std::move(finding);
  if (!chatId) co_return Err{AppFailure::notFound()};
  auto acting = action(*chatId);
  co_return co_await std::move(acting);
}

}  // namespace talvio
