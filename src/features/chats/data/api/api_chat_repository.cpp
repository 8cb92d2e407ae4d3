/*
 * Keeps the chat list current by polling a paged endpoint and sends the per-chat commands. The
 * poller runs fetch(), which reads the pages, maps each item against what was known before, fills
 * in group details and returns one sorted snapshot that the watch streams are derived from.
 * Realtime events do not edit that snapshot: they fill side tables (call logs, member counts,
 * group settings) and ask for an early poll, which applies them. Successful commands also start a
 * poll. Work suspends at each co_await, so coroutines hold a shared pointer to the repository and
 * check disposed_ after waiting.
 */
#include "features/chats/data/api/api_chat_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/api_client.h"
#include "core/network/poller.h"
#include "shared/realtime/realtime_feed.h"
#include "core/utils/clock.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/json/lenient_json.h"
#include "features/chats/data/api/dto/chat_list_dto.h"
#include "features/chats/data/api/dto/chat_request_dtos.h"
#include "features/chats/data/chat_mappers.h"
#include "features/messages/data/message_mappers.h"
#include "features/messages/data/api/dto/message_request_dtos.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace talvio {

namespace {

const QString kApiChatRepositoryLog = QStringLiteral("talvio.chats");
constexpr int kApiChatRepositoryLogLevel = 900;
const QString kListPath = QStringLiteral("/api/v1/mobile/chats");
const QString kPrivatePath = QStringLiteral("/api/v1/mobile/chats/private");

// Pairs the parsed page with the raw item count, so that fetch() can tell when items were dropped
// in parsing: 100 sent and 98 parsed means the list is not complete.
struct ListPage {
  ChatListResponseDto dto;
  // Items in the answer, readable or not.
  qsizetype sent = 0;
};

ListPage readListPage(const ApiResponse& response) {
  const Json body = response.body();
  ListPage page;
  page.dto = ChatListResponseDto::fromJson(body);
  requireReadableList(body, "data", page.dto.data.size());
  page.sent = static_cast<qsizetype>(body.at("data").size());
  return page;
}

ChatDetailDto readDetail(const ApiResponse& response) { return ChatDetailDto::fromJson(Json(response.body())); }

// Holds the repository until the task ends. Needed for spawned member coroutines such as
// rememberMembers, which use deps_ but take no shared pointer of their own.
template <class T>
QCoro::Task<> keepAlive(std::shared_ptr<ApiChatRepository> self, QCoro::Task<T> task) {
  co_await std::move(task);
  (void)self;
}

}  // namespace

// Creation takes two steps because start() calls weak_from_this(), which gives an empty pointer
// until a shared_ptr owns the object. Calling start() from the constructor would leave the
// callbacks with nothing to lock.
std::shared_ptr<ApiChatRepository> ApiChatRepository::create(Dependencies deps) {
  std::shared_ptr<ApiChatRepository> repository(new ApiChatRepository(std::move(deps)));
  repository->start();
  return repository;
}

// The clock is chosen from deps_, not from the moved-from parameter, so deps_ must stay declared
// before clock_.
ApiChatRepository::ApiChatRepository(Dependencies deps)
    : deps_(std::move(deps)), clock_(deps_.clock ? *deps_.clock : Clock::current()) {}

ApiChatRepository::~ApiChatRepository() { dispose(); }

void ApiChatRepository::start() {
  // The poller and the subscriptions are members, so their callbacks hold only a weak pointer. A
  // shared one would form a cycle and the repository would never be destroyed.
  std::weak_ptr<ApiChatRepository> weak = weak_from_this();
  PollerOptions options;
  options.socket = deps_.socket;
  options.keepPollingInBackground = true;
  options.clock = &clock_;
  poller_ = std::make_unique<Poller<ChatListSnapshot>>(
      deps_.monitor, QStringLiteral("chats"),
      [weak]() -> QCoro::Task<Result<ChatListSnapshot>> {
        auto self = weak.lock();
        if (!self || self->disposed_) co_return Err{AppFailure::unknown(QStringLiteral("chats: disposed"))};
        auto task = self->fetch();
        co_return co_await std::move(task);
      },
      deps_.foreground, pollInterval, options);
  if (deps_.feed) {
    subscriptions_.push_back(deps_.feed->events().listen([weak](const RealtimeEvent& event) {
      if (auto self = weak.lock()) self->onRealtime(event);
    }));
    // Events may have been missed while the feed was down, so a reconnect polls at once, without
    // the delay of hintList().
    subscriptions_.push_back(deps_.feed->reconnected().listen([weak](const std::monostate&) {
      if (auto self = weak.lock()) self->refreshIfWatched();
    }));
  }
}

QString ApiChatRepository::detailPath(const QString& chatId) {
  return apiPath(
      {QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("mobile"), QStringLiteral("chats"), chatId});
}

QString ApiChatRepository::settingsPath(const QString& chatId) {
  return detailPath(chatId) + QStringLiteral("/settings");
}

QString ApiChatRepository::readPath(const QString& chatId) { return detailPath(chatId) + QStringLiteral("/read"); }

// Wraps the poller's stream so that each listen raises watchers_ and its cancel lowers it again.
// hintList() and refreshIfWatched() do nothing while the count is zero.
Stream<ChatListSnapshot> ApiChatRepository::counted() {
  std::weak_ptr<ApiChatRepository> weak = weak_from_this();
  Stream<ChatListSnapshot> source = poller_->watch();
  return Stream<ChatListSnapshot>([weak, source](Listener<ChatListSnapshot> out) {
    auto self = weak.lock();
    // Remembered for the cancel below: a listener that came after disposal was not counted and
    // must not be subtracted.
    const bool counts = self && !self->disposed_;
    if (counts) ++self->watchers_;
    auto inner = std::make_shared<Subscription>(source.listen(std::move(out)));
    auto ended = std::make_shared<bool>(false);
    return Subscription([weak, inner, ended, counts] {
      // The flag is shared by the closure, so a second cancel does not lower watchers_ twice.
      if (*ended) return;
      *ended = true;
      inner->cancel();
      if (auto s = weak.lock(); s && counts) --s->watchers_;
    });
  });
}

Stream<ChatListSnapshot> ApiChatRepository::watchSnapshots() { return counted(); }

Stream<QList<Chat>> ApiChatRepository::watchChats() {
  // Snapshots that differ only in completeness or unmapped ids carry equal chats; distinct() keeps
  // those from reaching list watchers.
  return counted().map([](const ChatListSnapshot& snapshot) { return snapshot.chats; }).distinct();
}

Stream<std::optional<Chat>> ApiChatRepository::watchChat(QString chatId) {
  return watchChats()
      .map([chatId](const QList<Chat>& chats) -> std::optional<Chat> {
        for (const Chat& chat : chats) {
          if (chat.id == chatId) return chat;
        }
        return std::nullopt;
      })
      .distinct();
}

Stream<AppFailure> ApiChatRepository::listFailures() const { return poller_->failures(); }

// The poller's current value, which can be a partial list pushed by pushPages() during a first
// load. Code that needs a finished poll must also look at polled_, as fetch() does.
std::optional<ChatListSnapshot> ApiChatRepository::lastSnapshot() const {
  if (!poller_) return std::nullopt;
  return poller_->value();
}

void ApiChatRepository::listOrder(QList<Chat>& chats) {
  // The sort is stable, so chats with equal pin state and time keep the order they came in, and an
  // unchanged answer gives an equal list.
  std::stable_sort(chats.begin(), chats.end(), [](const Chat& a, const Chat& b) {
    if (a.isPinned != b.isPinned) return a.isPinned;
    return a.updatedAt > b.updatedAt;
  });
}

// Looks in the last poll's chats first and asks the store only for groups. Takes its arguments by
// value because it may suspend. A failed lookup is logged and counts as no prior, so one bad cache
// read does not fail the poll.
QCoro::Task<std::optional<Chat>> ApiChatRepository::priorOf(ChatListItemDto item, QHash<QString, Chat> previous) {
  if (const auto it = previous.constFind(item.id); it != previous.constEnd()) co_return *it;
  if (item.type != ChatTypeDto::group || !deps_.cachedChat) co_return std::nullopt;
  try {
    auto lookup = deps_.cachedChat(item.id);
    co_return co_await std::move(lookup);
  } catch (...) {
    developerLog(kApiChatRepositoryLog, kApiChatRepositoryLogLevel,
                 QStringLiteral("could not read a cached chat: ") + errorTypeName(std::current_exception()));
  }
  co_return std::nullopt;
}

// State shared by fetch() and the pushes it starts. `pending` gathers items not yet shown,
// `pushing` keeps two pushes from overlapping while one is suspended, and `pushed` tells
// endPages() that a push has finished. lastPushAt is empty at first, so the first page goes out
// without a wait.
struct ApiChatRepository::PagePushes {
  std::chrono::nanoseconds requestedAt{};
  QList<ChatListItemDto> pending;
  std::optional<std::chrono::nanoseconds> lastPushAt;
  bool pushing = false;
  bool ended = false;
  std::unique_ptr<TimerHandle> timer;
  StreamController<bool> pushed;
};

void ApiChatRepository::queuePages(const std::shared_ptr<PagePushes>& pushes, const QList<ChatListItemDto>& items) {
  pushes->pending += items;
  pumpPages(pushes);
}

// Starts a push if none runs and the interval has passed, else arms one timer. With pages at 0,
// 150 and 300 ms and a first push that ends at once, page one shows at 0, page two arms a timer of
// 250 ms, page three joins `pending`, and both show at 400.
void ApiChatRepository::pumpPages(const std::shared_ptr<PagePushes>& pushes) {
  if (pushes->ended || pushes->pushing || pushes->pending.isEmpty() || disposed_) return;
  const std::chrono::nanoseconds now = clock_.monotonicNow();
  if (pushes->lastPushAt && now - *pushes->lastPushAt < pagePushInterval) {
    if (!pushes->timer) {
      // Rounded up to whole milliseconds so that the timer does not fire before the interval is
      // over: 249.7 ms left becomes 250.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(pagePushInterval - (now - *pushes->lastPushAt));
      std::weak_ptr<ApiChatRepository> weak = weak_from_this();
      // Weak because the timer is stored inside the pushes; a shared pointer would make them own
      // themselves.
      std::weak_ptr<PagePushes> weakPushes = pushes;
      pushes->timer = clock_.startTimer(wait, [weak, weakPushes] {
        auto self = weak.lock();
        auto pending = weakPushes.lock();
        if (!self || !pending) return;
        // Taking the handle out keeps it alive until the callback returns, since pumpPages()
        // resets the stored one, and leaves the slot free for a new timer.
        const auto firing = std::move(pending->timer);
        self->pumpPages(pending);
      });
    }
    return;
  }
  pushes->timer.reset();
  pushes->pushing = true;
  // `pending` is emptied as the push starts, so pages arriving while it is suspended gather for
  // the next one.
  spawn(pushPages(pushes, std::exchange(pushes->pending, {})));
}

QCoro::Task<> ApiChatRepository::pushPages(std::shared_ptr<PagePushes> pushes, QList<ChatListItemDto> items) {
  auto self = shared_from_this();
  ChatListSnapshot partial;
  partial.requestedAt = pushes->requestedAt;
  for (const ChatListItemDto& item : items) {
    // No earlier poll exists when pages are pushed, so the lookup gets an empty map and only a
    // stored group can be found.
    auto lookingUp = priorOf(item, {});
    const std::optional<Chat> prior = co_await std::move(lookingUp);
    const std::optional<Chat> chat = chatFromListItem(item, prior);
    if (!chat) {
      partial.unmapped.insert(item.id);
      continue;
    }
    partial.chats.append(withKnownDetail(withKnownCallLog(*chat, item)));
  }
  listOrder(partial.chats);
  // The poll's whole list has the last word.
  if (!pushes->ended && !disposed_ && poller_) poller_->push(std::move(partial));
  // The order matters: `pushing` is cleared and the time noted before the signal and the last
  // pumpPages(), which would otherwise return early or skip the interval. That last call picks up
  // pages queued in the meantime.
  pushes->pushing = false;
  pushes->lastPushAt = clock_.monotonicNow();
  pushes->pushed.add(true);
  pumpPages(pushes);
}

// Sets `ended` first, so a suspended push resumes without showing its list, then waits for its
// signal. Null pushes, as in polls after the first good one, return at once.
QCoro::Task<> ApiChatRepository::endPages(std::shared_ptr<PagePushes> pushes) {
  if (!pushes) co_return;
  pushes->ended = true;
  pushes->timer.reset();
  pushes->pending.clear();
  if (pushes->pushing) {
    auto pushing = firstOf(pushes->pushed.stream());
    co_await std::move(pushing);
  }
}

// Reads all pages, then maps the items in one pass, then fetches missing member counts, and only
// then completes and sorts the list. A failure on any page fails the whole poll, and the
// remembered seqs, pin times and counts are then left untouched by it.
QCoro::Task<Result<ChatListSnapshot>> ApiChatRepository::fetch() {
  auto self = shared_from_this();
  ChatListSnapshot snapshot;
  snapshot.requestedAt = clock_.monotonicNow();
  // Read before any page is shown: a page shown below is not a poll's word,
  // nor is what a failed first poll showed.
  const std::optional<ChatListSnapshot> last = polled_ ? lastSnapshot() : std::nullopt;
  std::shared_ptr<PagePushes> pushes;
  if (!last) {
    pushes = std::make_shared<PagePushes>();
    pushes->requestedAt = snapshot.requestedAt;
  }
  bool complete = true;
  bool ended = false;
  QList<ChatListItemDto> items;
  std::optional<QString> cursor;
  // At most 100 pages of 100 items, so 10,000 chats. If a cursor is still left after that, `ended`
  // stays false and the snapshot is marked incomplete.
  for (int page = 0; page < maxPages; ++page) {
    GetOptions options;
    options.query = ApiQuery{{QStringLiteral("limit"), QString::number(pageLimit)}, {QStringLiteral("cursor"), cursor}};
    auto request = deps_.api->get(kListPath, &readListPage, std::move(options));
    const Result<ListPage> result = co_await std::move(request);
    if (const Err* err = result.err()) {
      auto ending = endPages(pushes);
      co_await std::move(ending);
      co_return *err;
    }
    const ListPage& read = result.ok()->value;
    // An item that could not be read may be a chat we hold: this list cannot say it is gone.
    if (read.dto.data.size() != read.sent) complete = false;
    items += read.dto.data;
    cursor = read.dto.nextCursor;
    // The last page leaves the loop before it is queued, because the whole list follows directly.
    // A list of one page is therefore never pushed in part.
    if (!cursor || cursor->isEmpty()) {
      ended = true;
      break;
    }
    // Nothing listed yet: the pages show while the later ones load. The
    // whole list below says the rest (what is gone, the member counts).
    if (pushes) queuePages(pushes, read.dto.data);
  }
  auto ending = endPages(pushes);
  co_await std::move(ending);
  if (!ended) complete = false;
  // The repository may have been disposed while a page or a push was awaited; its change streams
  // are closed by then.
  if (disposed_) co_return Err{AppFailure::unknown(QStringLiteral("chats: disposed"))};

  QHash<QString, Chat> previous;
  if (last) {
    for (const Chat& chat : last->chats) previous.insert(chat.id, chat);
  }

  QList<Chat> next;
  QStringList needCount;
  for (const ChatListItemDto& item : items) {
    auto lookingUp = priorOf(item, previous);
    const std::optional<Chat> prior = co_await std::move(lookingUp);
    const std::optional<Chat> mapped = chatFromListItem(item, prior);
    // An item that cannot be mapped is noted by id and skipped, which also leaves its remembered
    // seq and pin time as they were.
    if (!mapped) {
      snapshot.unmapped.insert(item.id);
      continue;
    }
    const std::optional<Chat> chat = withKnownCallLog(*mapped, item);
    next.append(*chat);

    // The count comes from the table, else from a prior chat with a count above zero, else from a
    // detail request. The contains() check keeps a group that is listed on two pages from being
    // asked for twice.
    if (chat->kind.is<GroupChatKind>() && !memberCounts_.contains(item.id)) {
      const GroupChatKind* priorGroup = prior ? prior->kind.as<GroupChatKind>() : nullptr;
      if (priorGroup && priorGroup->memberCount > 0) {
        memberCounts_.insert(item.id, priorGroup->memberCount);
      } else if (!needCount.contains(item.id)) {
        needCount.append(item.id);
      }
    }
    notePins(item.id, item.pinsUpdatedAt);

    if (item.lastMessage && item.lastMessage->seq) {
      const qint64 seq = *item.lastMessage->seq;
      const auto oldIt = lastSeqs_.constFind(item.id);
      const std::optional<qint64> old = oldIt == lastSeqs_.constEnd() ? std::nullopt : std::optional<qint64>(*oldIt);
      lastSeqs_.insert(item.id, seq);
      const auto before = previous.constFind(item.id);
      // A change is announced only for chats that the last poll also had, so a first load stays
      // silent. Seq 41 becoming 42 counts, and so does seq 42 going from sent to read.
      if (before != previous.constEnd() && chat->lastMessage) {
        const MessageStatus status = chat->lastMessage->status;
        const std::optional<MessageStatus> oldStatus =
            before->lastMessage ? std::optional<MessageStatus>(before->lastMessage->status) : std::nullopt;
        if ((old != seq || oldStatus != status) && !lastMessageChanges_.isClosed()) {
          lastMessageChanges_.add(LastMessageChange{item.id, seq, status});
        }
      }
    }
  }

  if (!needCount.isEmpty()) {
    std::vector<QCoro::Task<>> counts;
    // At most four detail requests go out per poll. QCoro tasks start when called, so they run
    // side by side and the next loop waits for them all. With ten groups of unknown count and
    // every request answered, the counts arrive over three polls: 4, 4 and 2.
    for (const QString& id : needCount.mid(0, maxCountRequests)) counts.push_back(fetchCount(id));
    for (auto& count : counts) co_await std::move(count);
  }

  // Runs after the count requests so that their answers are already in this snapshot.
  for (Chat& chat : next) chat = withKnownDetail(chat);
  listOrder(next);
  snapshot.chats = std::move(next);
  snapshot.complete = complete;
  // Set only when a poll succeeds, so after a failed first load the next poll shows its pages as
  // they come again.
  polled_ = true;
  co_return Ok<ChatListSnapshot>{std::move(snapshot)};
}

// Announces a chat whose pin time differs from the one last seen. The first sighting is only
// recorded; a later move between no time and some time counts as a change.
void ApiChatRepository::notePins(const QString& chatId, const std::optional<QDateTime>& pinsUpdatedAt) {
  const auto it = pinTimes_.constFind(chatId);
  const bool seen = it != pinTimes_.constEnd();
  const bool changed = seen && *it != pinsUpdatedAt;
  pinTimes_.insert(chatId, pinsUpdatedAt);
  if (changed && !pinsChanges_.isClosed()) pinsChanges_.add(chatId);
}

QCoro::Task<> ApiChatRepository::fetchCount(QString chatId) {
  auto self = shared_from_this();
  auto request = deps_.api->get(detailPath(chatId), &readDetail);
  const Result<ChatDetailDto> result = co_await std::move(request);
  const auto* ok = result.ok();
  // A failed request leaves the group without a remembered count, and the poll goes on.
  if (!ok) co_return;
  memberCounts_.insert(chatId, ok->value.membersCount);
  rememberGroupSettings(chatId, ok->value.onlyAdminsCanAddMembers, ok->value.onlyAdminsCanPin);
  auto members = rememberMembers(ok->value);
  co_await std::move(members);
}

// Overlays the remembered count and settings on a group. Without a remembered count the chat's own
// stays; other kinds come back unchanged.
Chat ApiChatRepository::withKnownDetail(const Chat& chat) const {
  const GroupChatKind* group = chat.kind.as<GroupChatKind>();
  if (!group) return chat;
  GroupChatKind completed = *group;
  completed.memberCount = memberCounts_.value(chat.id, group->memberCount);
  if (const auto it = groupSettings_.constFind(chat.id); it != groupSettings_.constEnd()) {
    completed.onlyAdminsCanAddMembers = it->first;
    completed.onlyAdminsCanPin = it->second;
  }
  if (completed == *group) return chat;
  return chat.withKind(completed);
}

Chat ApiChatRepository::withKnownCallLog(Chat chat, const ChatListItemDto& item) const {
  const auto it = callLogs_.constFind(item.id);
  // The ids must match: once a newer message is the last one, the stored call log no longer
  // describes the preview.
  if (it == callLogs_.constEnd() || !item.lastMessage || item.lastMessage->id != it->first || !chat.lastMessage) {
    return chat;
  }
  MessagePreview preview = *chat.lastMessage;
  preview.content = it->second;
  return chat.withLastMessage(preview);
}

void ApiChatRepository::rememberMemberCount(const QString& chatId, qint64 count) {
  // Negative counts are ignored, so the known count stays.
  if (count >= 0) memberCounts_.insert(chatId, count);
}

void ApiChatRepository::rememberGroupSettings(const QString& chatId, bool onlyAdminsCanAddMembers,
                                              bool onlyAdminsCanPin) {
  groupSettings_.insert(chatId, {onlyAdminsCanAddMembers, onlyAdminsCanPin});
}

// Hands the members to the people store. Errors are logged and swallowed, so a poll or a new chat
// does not fail because of them.
QCoro::Task<> ApiChatRepository::rememberMembers(ChatDetailDto detail) {
  if (detail.members.isEmpty() || !deps_.rememberPeople) co_return;
  try {
    auto remember = deps_.rememberPeople(peopleFromMembers(detail.members));
    co_await std::move(remember);
  } catch (...) {
    developerLog(kApiChatRepositoryLog, kApiChatRepositoryLogLevel,
                 QStringLiteral("the members seen were not kept: ") + errorTypeName(std::current_exception()));
  }
}

QCoro::Task<> ApiChatRepository::refresh() {
  if (disposed_ || !poller_) co_return;
  auto self = shared_from_this();
  auto poll = poller_->pollNow();
  co_await std::move(poll);
}

// Starts a poll without waiting, so commands return their own result whatever becomes of the
// refresh.
void ApiChatRepository::startRefresh() {
  if (disposed_) return;
  spawn(refresh());
}

// Marks as read up to the higher of the stored and the listed seq, since either can be behind:
// stored 57 and listed 60 sends 60. One alone is used as it is; with neither, it succeeds without
// a request.
QCoro::Task<Result<void>> ApiChatRepository::markRead(QString chatId) {
  auto self = shared_from_this();
  std::optional<qint64> cached;
  if (deps_.newestSeq) {
    try {
      auto lookup = deps_.newestSeq(chatId);
      cached = co_await std::move(lookup);
    } catch (...) {
      developerLog(kApiChatRepositoryLog, kApiChatRepositoryLogLevel,
                   QStringLiteral("could not read the newest message: ") + errorTypeName(std::current_exception()));
    }
  }
  std::optional<qint64> listed;
  if (const auto it = lastSeqs_.constFind(chatId); it != lastSeqs_.constEnd()) listed = *it;
  std::optional<qint64> seq;
  if (cached && listed) {
    seq = std::max(*cached, *listed);
  } else {
    seq = cached ? cached : listed;
  }
  if (!seq) co_return Ok{};
  PostOptions options;
  options.body = nlohmann::json(MarkReadDto{*seq}.toJson());
  auto request = deps_.api->post(readPath(chatId), &ApiClient::ignoreBody, std::move(options));
  Result<void> result = co_await std::move(request);
  if (result.ok()) startRefresh();
  co_return result;
}

QCoro::Task<Result<void>> ApiChatRepository::markUnread(QString chatId) {
  Q_UNUSED(chatId);
  developerLog(kApiChatRepositoryLog, kApiChatRepositoryLogLevel, QStringLiteral("markUnread is not in the API"));
  co_return Err{AppFailure::unknown(QStringLiteral("markUnread: not in the staging API"))};
}

QCoro::Task<Result<void>> ApiChatRepository::mute(QString chatId, QDateTime until) {
  // Both times are compared in UTC, and a time equal to now is already refused.
  if (until.toUTC() <= clock_.now().toUTC()) {
    co_return Err{AppFailure::validation(QStringLiteral("until"), QStringLiteral("in_past"))};
  }
  auto send = sendSettings(chatId, muteSettingsFor(until).toJson());
  co_return co_await std::move(send);
}

QCoro::Task<Result<void>> ApiChatRepository::unmute(QString chatId) {
  auto send = sendSettings(chatId, UpdateChatSettingsDto::unmute().toJson());
  co_return co_await std::move(send);
}

QCoro::Task<Result<void>> ApiChatRepository::pin(QString chatId) {
  auto send = sendSettings(chatId, UpdateChatSettingsDto::pin(true).toJson());
  co_return co_await std::move(send);
}

QCoro::Task<Result<void>> ApiChatRepository::unpin(QString chatId) {
  auto send = sendSettings(chatId, UpdateChatSettingsDto::pin(false).toJson());
  co_return co_await std::move(send);
}

// The shared path of mute, unmute, pin and unpin. The list is polled only after a success, and
// that poll brings the new settings into the snapshot.
QCoro::Task<Result<void>> ApiChatRepository::sendSettings(QString chatId, Json body) {
  auto self = shared_from_this();
  BodyOptions options;
  options.body = nlohmann::json(body);
  auto request = deps_.api->patch(settingsPath(chatId), &ApiClient::ignoreBody, std::move(options));
  Result<void> result = co_await std::move(request);
  if (result.ok()) startRefresh();
  co_return result;
}

QCoro::Task<Result<Chat>> ApiChatRepository::getOrCreateDirectChat(QString userId) {
  auto self = shared_from_this();
  PostOptions options;
  options.body = nlohmann::json(CreatePrivateChatDto{userId}.toJson());
  auto request = deps_.api->post(kPrivatePath, &readDetail, std::move(options));
  const Result<ChatDetailDto> result = co_await std::move(request);
  if (const Err* err = result.err()) co_return *err;
  const ChatDetailDto detail = result.ok()->value;
  // Not awaited, so storing the members does not delay opening the chat.
  spawn(keepAlive(self, rememberMembers(detail)));
  std::optional<Chat> listed;
  if (const auto last = lastSnapshot()) {
    for (const Chat& chat : last->chats) {
      if (chat.id == detail.id) {
        listed = chat;
        break;
      }
    }
  }
  // The listed version, if there is one, goes in as the prior chat. The poll started below then
  // brings a newly made chat into the list.
  const std::optional<Chat> chat = chatFromDetail(detail, listed, userId);
  if (!chat) co_return Err{AppFailure::unknown(QStringLiteral("no peer"))};
  startRefresh();
  co_return Ok<Chat>{*chat};
}

bool ApiChatRepository::isLastMessage(const QString& chatId, std::optional<qint64> seq) const {
  const auto it = lastSeqs_.constFind(chatId);
  return seq && it != lastSeqs_.constEnd() && *seq >= *it;
}

bool ApiChatRepository::awaitsRead(const QString& chatId, const std::optional<QString>& myId, qint64 readSeq) const {
  if (!myId) return false;
  // With a last seq of 42, a read up to 41 does not reach the last message and changes nothing in
  // the list.
  if (const auto it = lastSeqs_.constFind(chatId); it != lastSeqs_.constEnd() && readSeq < *it) return false;
  const auto last = lastSnapshot();
  if (!last) return false;
  for (const Chat& chat : last->chats) {
    if (chat.id != chatId) continue;
    return chat.lastMessage && chat.lastMessage->sender.id == *myId && chat.lastMessage->status == MessageStatus::sent;
  }
  return false;
}

void ApiChatRepository::onRealtime(const RealtimeEvent& event) {
  if (disposed_) return;
  if (const auto* created = event.get<MessageNewEvent>()) {
    if (auto log = callLogFromSystemEvent(created->message.systemEvent)) {
      // Stored before the hint, so that the poll it leads to finds the call log. One entry per
      // chat is kept, and a newer call replaces it.
      callLogs_.insert(created->chatId(), {created->message.id, *log});
    }
    hintList();
  } else if (event.get<ChatRemovedEvent>() || event.get<ChatSettingsEvent>()) {
    hintList();
  } else if (const auto* added = event.get<ChatAddedEvent>()) {
    spawn(keepAlive(shared_from_this(), rememberMembers(added->chat)));
    hintList();
  } else if (const auto* updated = event.get<ChatUpdatedEvent>()) {
    spawn(keepAlive(shared_from_this(), rememberMembers(updated->chat)));
    if (updated->chat.type == ChatTypeDto::group) {
      // A count of zero in the event does not replace a known one.
      if (updated->chat.membersCount > 0) rememberMemberCount(updated->chat.id, updated->chat.membersCount);
      rememberGroupSettings(updated->chat.id, updated->chat.onlyAdminsCanAddMembers, updated->chat.onlyAdminsCanPin);
    }
    hintList();
  } else if (const auto* read = event.get<ChatReadEvent>()) {
    spawn(onRead(read->chatId, read->userId, read->seq));
  } else if (const auto* deleted = event.get<MessageDeletedEvent>()) {
    // Only the last message shows in the list: with seq 42 listed, an event for 41 is ignored and
    // one for 42 or 43 asks for a poll.
    if (isLastMessage(deleted->chatId, deleted->seq)) hintList();
  } else if (const auto* changed = event.get<MessageUpdatedEvent>()) {
    if (isLastMessage(changed->chatId(), changed->message.seq)) hintList();
  }
}

QCoro::Task<> ApiChatRepository::onRead(QString chatId, QString readerId, qint64 seq) {
  auto self = shared_from_this();
  std::optional<QString> me;
  if (deps_.viewer) {
    try {
      auto viewer = deps_.viewer();
      me = co_await std::move(viewer);
    } catch (...) {
      developerLog(kApiChatRepositoryLog, kApiChatRepositoryLogLevel,
                   QStringLiteral("the signed-in person is unknown: ") + errorTypeName(std::current_exception()));
    }
  }
  // The viewer's own read asks for a poll; another person's does so only if it can change the
  // status of the viewer's last message. With an unknown viewer neither holds, and the regular
  // poll has to catch up.
  if (me && readerId == *me) {
    hintList();
  } else if (awaitsRead(chatId, me, seq)) {
    hintList();
  }
}

// Gathers a burst of events into one poll. The first hint starts a timer of 300 ms and later ones
// do not extend it: events at 0, 100 and 250 ms give a single poll at 300.
void ApiChatRepository::hintList() {
  if (disposed_ || watchers_ == 0 || (hintTimer_ && hintTimer_->isActive())) return;
  std::weak_ptr<ApiChatRepository> weak = weak_from_this();
  hintTimer_ = clock_.startTimer(hintDelay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    const auto firing = std::move(self->hintTimer_);
    // Checked again because the last watcher may have left during the delay.
    if (!self->disposed_) self->refreshIfWatched();
  });
}

void ApiChatRepository::refreshIfWatched() {
  if (disposed_ || watchers_ == 0) return;
  startRefresh();
}

void ApiChatRepository::dispose() {
  if (disposed_) return;
  // Set first, so that callbacks and coroutines running during or after the teardown see it and
  // stop. Later calls, such as the destructor's, return above.
  disposed_ = true;
  hintTimer_.reset();
  for (auto& subscription : subscriptions_) subscription.cancel();
  subscriptions_.clear();
  if (poller_) poller_->dispose();
  pinsChanges_.close();
  lastMessageChanges_.close();
}

}  // namespace talvio
