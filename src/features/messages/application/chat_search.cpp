/*
 * Runs a paged search within one chat and steps through its hits, passing the focused one to the
 * thread's highlights and to the jump provider. Text from open() or setQuery() leads to search(),
 * which gathers pages until there is something to focus; older() walks the loaded hits and then
 * lets loadOlder() fetch more. A generation counter ties the asynchronous parts together: each new
 * text, search or close raises it, and a timer or answer carrying an earlier number is dropped.
 */
#include "features/messages/application/chat_search.h"

#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/application/thread_highlights.h"
#include "features/messages/domain/message_repository.h"

#include <QSet>

namespace talvio {

namespace {

// Pages in a row without a new hit after which a search stops asking.
constexpr int kChatSearchDryPages = 3;
// Limit on the pages read in search of the hit to land on; after that the newest hit is focused.
constexpr int kChatSearchLandingPages = 10;
constexpr int kChatSearchOlderPages = 3;

}  // namespace

int ChatSearchState::position() const {
  // The total is unknown while a cursor remains, so no position is given. With 12 hits and index 2
  // the result is 10.
  if (!index || nextCursor) return 0;
  return count() - *index;
}

std::optional<QString> ChatSearchState::focused() const {
  if (!index || *index < 0 || *index >= hits.size()) return std::nullopt;
  return hits[*index].message.id;
}

// Needs an index: a search that stopped on dry pages may keep a cursor without any hit, and then
// there is nothing to step from.
bool ChatSearchState::hasOlder() const { return index && (*index + 1 < hits.size() || nextCursor.has_value()); }

ChatSearchState ChatSearch::build(Ref& ref) {
  ref.onDispose([this] {
    ++generation_;
    lifetime_.renew();
  });
  return {};
}

void ChatSearch::clearHighlights() { ref().read(threadHighlightsProvider(chatId_).notifier())->clear(); }

void ChatSearch::open(const QString& query, std::optional<QString> landOn) {
  ++generation_;
  // Kept until a search takes it, so after opening with a blank query it applies to the first text
  // searched.
  landOn_ = std::move(landOn);
  ChatSearchState next;
  next.isOpen = true;
  next.query = query;
  setState(next);
  if (!query.trimmed().isEmpty()) {
    spawn(search(query));
  } else {
    clearHighlights();
  }
}

void ChatSearch::setQuery(const QString& text) {
  if (text == state().query) return;
  const int generation = ++generation_;
  ChatSearchState next = state();
  next.query = text;
  if (!text.trimmed().isEmpty()) {
    // Set before the pause ends; the previous hits stay in the state until the new answer replaces
    // them.
    next.loading = true;
    next.loadingOlder = false;
    setState(next);
    lifetime_.after(std::chrono::milliseconds(debounceMs), [this, generation, text] {
      // With keys at 0 and 200 ms, the timer at 300 ms finds a newer generation and does nothing;
      // the one at 500 ms searches.
      if (generation == generation_) spawn(search(text));
    });
    return;
  }
  next.hits.clear();
  next.index.reset();
  next.nextCursor.reset();
  next.failure.reset();
  next.loading = false;
  next.loadingOlder = false;
  setState(next);
  clearHighlights();
}

// Keeps the hits of a page that belong to this chat, have a server id and are not held yet. Ids
// are also recorded while the page is read, so a message repeated within it is taken once.
QList<MessageSearchHit> ChatSearch::freshHits(const QList<MessageSearchHit>& held,
                                              const QList<MessageSearchHit>& page) const {
  QSet<QString> seen;
  for (const MessageSearchHit& hit : held) {
    if (hit.message.id) seen.insert(*hit.message.id);
  }
  QList<MessageSearchHit> fresh;
  for (const MessageSearchHit& hit : page) {
    if (hit.message.chatId != chatId_ || !hit.message.id || seen.contains(*hit.message.id)) continue;
    seen.insert(*hit.message.id);
    fresh.append(hit);
  }
  return fresh;
}

QCoro::Task<> ChatSearch::search(QString query) {
  const LifetimeGuard alive = lifetime_.guard();
  const int generation = ++generation_;
  {
    ChatSearchState next = state();
    next.loading = true;
    // A loadOlder() outdated by the new generation returns without clearing its flag, so it is
    // cleared here.
    next.loadingOlder = false;
    setState(next);
  }
  // Taken out before the first await, so that a later search does not land on it again.
  const std::optional<QString> landOn = std::exchange(landOn_, std::nullopt);
  auto repository = ref().read(messageRepositoryProvider);
  QList<MessageSearchHit> hits;
  std::optional<QString> cursor;
  std::optional<AppFailure> failure;
  int dry = 0;
  int pages = 0;
  for (;;) {
    auto asking = repository->search(query, chatId_, cursor);
    const Result<MessageSearchPage> result = co_await std::move(asking);
    if (!alive || !mounted() || generation != generation_) co_return;
    if (const auto* err = result.err()) {
      failure = err->failure;
      break;
    }
    const MessageSearchPage& page = result.ok()->value;
    const QList<MessageSearchHit> fresh = freshHits(hits, page.hits);
    hits += fresh;
    cursor = page.nextCursor;
    // Counts dry pages in a row; one new hit starts the count again.
    dry = fresh.isEmpty() ? dry + 1 : 0;
    if (!cursor || dry >= kChatSearchDryPages) break;
    ++pages;
    // Without a hit to land on, the first page that leaves any hits is enough.
    bool landed = !landOn || pages >= kChatSearchLandingPages;
    for (const MessageSearchHit& hit : hits) {
      if (landOn && hit.message.id == landOn) landed = true;
    }
    if (!hits.isEmpty() && landed) break;
  }
  ChatSearchState next = state();
  // A failure after some hits were found is not shown: if page 2 fails, the hits of page 1 stay
  // and the cursor still points to page 2.
  if (!hits.isEmpty() || !failure) {
    next.hits = hits;
    next.nextCursor = cursor;
    next.loading = false;
    next.failure.reset();
    next.index.reset();
    if (!hits.isEmpty()) {
      int at = 0;
      for (int i = 0; i < hits.size(); ++i) {
        if (landOn && hits[i].message.id == landOn) at = i;
      }
      next.index = at;
      // Must come before focus(), which starts from the stored state.
      setState(next);
      focus(at);
    } else {
      setState(next);
      ref().read(threadHighlightsProvider(chatId_).notifier())->show(query);
    }
    co_return;
  }
  next.hits.clear();
  next.index.reset();
  next.nextCursor.reset();
  next.loading = false;
  next.failure = failure;
  setState(next);
  clearHighlights();
}

void ChatSearch::focus(int index) {
  ChatSearchState next = state();
  next.index = index;
  setState(next);
  const std::optional<QString> focused = next.focused();
  ref().read(threadHighlightsProvider(chatId_).notifier())->show(next.query, focused);
  // focused() is empty for an index out of range, so hits[index] is read only within it.
  if (focused) {
    ref().read(chatJumpProvider(chatId_).notifier())->jumpTo(*focused, next.hits[index].message.seq);
  }
}

void ChatSearch::older() {
  const ChatSearchState current = state();
  if (!current.hasOlder()) return;
  if (*current.index + 1 < current.hits.size()) {
    focus(*current.index + 1);
    return;
  }
  if (current.loading || current.loadingOlder) return;
  spawn(loadOlder());
}

QCoro::Task<> ChatSearch::loadOlder() {
  const LifetimeGuard alive = lifetime_.guard();
  // Takes the current generation without raising it, so a search started meanwhile outdates this
  // load.
  const int generation = generation_;
  std::optional<QString> cursor = state().nextCursor;
  const QString query = state().query;
  if (!cursor) co_return;
  {
    ChatSearchState next = state();
    next.loadingOlder = true;
    setState(next);
  }
  auto repository = ref().read(messageRepositoryProvider);
  QList<MessageSearchHit> fresh;
  for (int attempt = 0; attempt < kChatSearchOlderPages && fresh.isEmpty() && cursor; ++attempt) {
    auto asking = repository->search(query, chatId_, cursor);
    const Result<MessageSearchPage> result = co_await std::move(asking);
    if (!alive || !mounted() || generation != generation_) co_return;
    if (const auto* err = result.err()) {
      ChatSearchState next = state();
      // The stored cursor is left as it was, so the next older() asks from the same place.
      next.loadingOlder = false;
      next.failure = err->failure;
      setState(next);
      co_return;
    }
    fresh = freshHits(state().hits, result.ok()->value.hits);
    cursor = result.ok()->value.nextCursor;
  }
  ChatSearchState next = state();
  // Index of the first hit to be appended: with 20 held, focus moves to 20.
  const int first = int(next.hits.size());
  next.hits += fresh;
  next.nextCursor = cursor;
  next.loadingOlder = false;
  next.failure.reset();
  setState(next);
  // When nothing new came the focus stays, but the cursor has moved on and another older()
  // continues from there.
  if (!fresh.isEmpty()) focus(first);
}

void ChatSearch::newer() {
  const ChatSearchState current = state();
  if (current.index && *current.index > 0) focus(*current.index - 1);
}

void ChatSearch::close() {
  if (!mounted()) return;
  ++generation_;
  landOn_.reset();
  setState(ChatSearchState{});
  clearHighlights();
}

const NotifierFamily<QString, ChatSearch> chatSearchProvider{QStringLiteral("chatSearchProvider")};

}  // namespace talvio
