/*
 * Keeps the state around a chat screen that is not the messages themselves: the pending jump, the
 * details pane, the unsent drafts and the focus request, and defines the providers that reach
 * them. The notifier methods build a complete new value and pass it to setState rather than
 * changing the old one in place. Drafts take the longest path: build starts restore in the
 * background, while save changes memory first and then spawns write. The two meet in touched_,
 * which keeps a late restore from overwriting newer text.
 */
#include "features/messages/application/conversation_state.h"

#include "shared/store/daos/drafts_dao.h"
#include "shared/store/talvio_database.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/local_cache/local_cache.h"
#include "shared/local_cache/local_cache_provider.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/people/application/people_providers.h"

namespace talvio {

// Raising the counter makes two jumps to the same message differ: the first carries serial 1, the
// second serial 2, so they compare unequal. build does not reset the counter.
JumpRequest ChatJump::jumpTo(const QString& messageId, std::optional<qint64> seq) {
  const JumpRequest request{messageId, seq, ++counter_};
  setState(request);
  return request;
}

void ChatJump::done(const JumpRequest& request) {
  // The comparison covers the serial, so a late done for serial 1 leaves a pending serial 2 in
  // place, even for the same message.
  if (state() == request) setState(std::nullopt);
}

// The pane is shared by all chats, so a person stored for one chat must not show in another; there
// the result is none.
std::optional<QString> DetailsPaneState::personIn(const QString& chatId) const {
  if (person && person->first == chatId) return person->second;
  return std::nullopt;
}

// The person is dropped in both directions, so the pane reopens without the member it showed
// before.
DetailsPaneState DetailsPane::toggle() {
  const DetailsPaneState next{!state().open, std::nullopt};
  setState(next);
  return next;
}

DetailsPaneState DetailsPane::showPerson(const QString& chatId, const QString& userId) {
  const DetailsPaneState next{true, std::make_pair(chatId, userId)};
  setState(next);
  return next;
}

void DetailsPane::close() {
  if (!state().open && !state().person) return;
  setState(DetailsPaneState{});
}

// Leaves the pane open and drops just the person, whereas close resets both.
DetailsPaneState DetailsPane::back() {
  const DetailsPaneState next{true, std::nullopt};
  setState(next);
  return next;
}

QHash<QString, QString> ChatDrafts::build(Ref& ref) {
  cache_ = ref.watch(localCacheProvider);
  // A rebuild may bring another cache, so marks made against the previous one must not block its
  // stored drafts.
  touched_.clear();
  restored_ = false;
  // Renewing the lifetime ends the guard of a restore still waiting, so its result is not merged
  // into the next build.
  ref.onDispose([this] { lifetime_.renew(); });
  // Without a cache nothing is read, restored_ stays false and drafts live in memory alone.
  if (cache_) spawn(restore(cache_));
  return {};
}

QCoro::Task<> ChatDrafts::restore(std::shared_ptr<LocalCache> cache) {
  // Taken before the first suspension, so it belongs to the build that started this read. No
  // member may be used after an await until the guard has been checked.
  const LifetimeGuard alive = lifetime_.guard();
  QHash<QString, QString> stored;
  try {
    auto opening = cache->database();
    const std::shared_ptr<TalvioDatabase> db = co_await std::move(opening);
    DraftsDao dao(*db);
    auto reading = dao.all();
    stored = co_await std::move(reading);
  } catch (...) {
    // A store that cannot be read leaves the drafts of this run only.
  }
  if (!alive) co_return;
  // Reached after a failed read too, with stored left empty: restored_ then means that the attempt
  // is over.
  restored_ = true;
  // Read after the awaits, so it holds what was saved in the meantime. With "x" stored for chat a
  // and "y" for b, and "z" saved for a during the read, a keeps "z" and b gets "y".
  QHash<QString, QString> next = state();
  for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
    if (!touched_.contains(it.key())) next.insert(it.key(), it.value());
  }
  setState(next);
}

// Uses no member and holds its own cache pointer and strings, so it needs no lifetime guard while
// it is suspended.
QCoro::Task<> ChatDrafts::write(std::shared_ptr<LocalCache> cache, QString chatId, QString text) {
  try {
    auto opening = cache->database();
    const std::shared_ptr<TalvioDatabase> db = co_await std::move(opening);
    DraftsDao dao(*db);
    auto saving = dao.save(chatId, text);
    co_await std::move(saving);
  } catch (...) {
    // The draft stays in memory for this run.
  }
}

QString ChatDrafts::of(const QString& chatId) const { return state().value(chatId); }

void ChatDrafts::save(const QString& chatId, const QString& text) {
  QHash<QString, QString> next = state();
  // Trimming serves this test alone; a text that is not blank is kept with its outer spaces.
  const bool blank = text.trimmed().isEmpty();
  if (blank) {
    if (!next.contains(chatId)) return;
    next.remove(chatId);
  } else {
    if (next.value(chatId) == text && next.contains(chatId)) return;
    next.insert(chatId, text);
  }
  // Removals are marked as well, so a draft cleared here does not come back when restore finishes.
  touched_.insert(chatId);
  setState(next);
  if (cache_) spawn(write(cache_, chatId, blank ? QString() : text));
}

bool ComposerFocusRequest::take(const QString& chatId) {
  // An empty state differs from any chat id, so a second take fails. A request for another chat
  // stays pending.
  if (state() != chatId) return false;
  setState(std::nullopt);
  return true;
}

const NotifierFamily<QString, ChatJump> chatJumpProvider{QStringLiteral("chatJumpProvider")};
const NotifierProvider<DetailsPane> detailsPaneProvider{QStringLiteral("detailsPaneProvider")};
const NotifierFamily<QString, ComposerModeOf> composerModeOfProvider{QStringLiteral("composerModeOfProvider"),
                                                                     ProviderOptions{.autoDispose = true}};
const NotifierFamily<QString, ComposerNotice> composerNoticeProvider{QStringLiteral("composerNoticeProvider"),
                                                                     ProviderOptions{.autoDispose = true}};
const NotifierProvider<ChatDrafts> chatDraftsProvider{QStringLiteral("chatDraftsProvider")};
const NotifierProvider<ComposerFocusRequest> composerFocusRequestProvider{
    QStringLiteral("composerFocusRequestProvider")};

const FutureFamily<QString, std::optional<Person>> chatPersonProvider{
    QStringLiteral("chatPersonProvider"),
    [](Ref& ref, const QString& userId) -> QCoro::Task<std::optional<Person>> {
      // ref and userId are references, so both are used before the co_await; the local pointer
      // keeps the repository alive across it.
      const std::shared_ptr<PeopleRepository> people = ref.watch(peopleRepositoryProvider);
      auto asking = people->getPerson(userId);
      const Result<Person> result = co_await std::move(asking);
      if (const auto* ok = result.ok()) {
        std::optional<Person> person = ok->value;
        co_return person;
      }
      co_return std::nullopt;
    },
    {.autoDispose = true}};

const StreamFamily<QString, QSet<QString>> chatTypingProvider{
    QStringLiteral("chatTypingProvider"),
    [](Ref& ref, const QString& chatId) { return ref.watch(messageRepositoryProvider)->watchTyping(chatId); },
    {.autoDispose = true}};

}  // namespace talvio
