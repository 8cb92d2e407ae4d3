/*
 * Searches for the text held by chatListQueryProvider and publishes what it finds as notifier
 * states. GlobalSearch fetches one page of message hits and passes the query on to the people
 * search, while GlobalPeoplePages and GlobalSectionPages page through people and one message
 * section by way of a Pager. These three listen to the query and the connection: typing waits for
 * a debounce, and coming back online repeats a non-empty query. GlobalSearchFilter and
 * SearchOpenedChat fall back to their starting state when the query turns blank.
 */
#include "features/search/application/global_search.h"

#include "core/di/api_providers.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/application/thread_highlights.h"
#include "features/messages/domain/message_repository.h"
#include "features/people/application/people_providers.h"
#include "features/people/application/people_search.h"
#include "features/search/domain/search_rows.h"

namespace talvio {

namespace {

// The key under which GlobalSearch addresses its own instance of the people search.
const QString kGlobalSearchScope = QStringLiteral("globalSearch");

// A status without a value, such as one still loading, counts as not online.
bool globalSearchOnline(const AsyncValue<ConnectionStatus>& status) {
  const ConnectionStatus* value = status.valueOrNull();
  return value && *value == ConnectionStatus::online;
}

// True only on the step to online. From no previous status or an offline one to online gives true;
// from online to online gives false, so a repeated online status does not start the search again.
bool globalSearchCameOnline(const std::optional<AsyncValue<ConnectionStatus>>& previous, const AsyncValue<ConnectionStatus>& next) {
  return globalSearchOnline(next) && !(previous && globalSearchOnline(*previous));
}

// The listens both pager owners make: typing goes through the debounce, coming
// back online repeats a non-blank query.
template <class N, class T>
void listenForSearchPager(Ref& ref, N* owner, std::function<Pager<T>&()> pager) {
  // The pager is passed as a function, so it is created when the first text or reconnect needs it
  // and not while the notifier is being built.
  ref.listen(chatListQueryProvider, [pager](const QString& text) { pager().queue(text); });
  ref.listen(connectionStatusProvider,
             [owner, pager](const std::optional<AsyncValue<ConnectionStatus>>& previous,
                            const AsyncValue<ConnectionStatus>& next) {
               // The query comes from the owner's state, where it is already trimmed. It equals
               // the current query, so queue needs force to accept it; the debounce still applies.
               const QString query = owner->state().query;
               if (globalSearchCameOnline(previous, next) && !query.isEmpty()) pager().queue(query, true);
             });
}

// The first state: a non-blank query is fetched right after this build, without the debounce.
template <class T>
PagedSearchResults<T> startSearchPager(Ref& ref, Lifetime& lifetime, std::function<Pager<T>&()> pager,
                                 std::unique_ptr<TimerHandle>& kick) {
  const QString query = ref.read(chatListQueryProvider).trimmed();
  PagedSearchResults<T> first;
  if (query.isEmpty()) return first;
  // Queueing reads and writes the notifier's state, so it has to wait until build has returned the
  // first one. A timer of zero milliseconds does that. Force is needed because the first state
  // already carries this query and queue would otherwise ignore it as unchanged.
  kick = Clock::current().startTimer(std::chrono::milliseconds(0),
                                     lifetime.bind([pager, query] { pager().queue(query, true, true); }));
  first.query = query;
  first.loading = true;
  return first;
}

}  // namespace

// ---- local search ---------------------------------------------------------------------------

const Provider<LocalMessageSearch> localMessageSearchProvider{
    QStringLiteral("localMessageSearchProvider"), [](Ref& ref) -> LocalMessageSearch {
      // Without a stored search behind the repository, a function that answers with an empty list
      // takes its place, so callers can call it without testing it.
      if (StoredMessageSearch stored = watchStoredMessageSearch(ref)) return stored;
      return [](QString, std::optional<MessageSearchSection>) -> QCoro::Task<QList<MessageSearchHit>> {
        co_return QList<MessageSearchHit>{};
      };
    }};

// ---- GlobalSearch ---------------------------------------------------------------------------

GlobalMessageResults GlobalSearch::build(Ref& ref) {
  // Drops a search that is still waiting for its timer and renews the lifetime that running
  // searches check their guard against.
  ref.onDispose([this] {
    timer_.reset();
    lifetime_.renew();
  });
  ref.listen(chatListQueryProvider, [this](const QString& text) { queue(text); });
  ref.listen(connectionStatusProvider, [this](const std::optional<AsyncValue<ConnectionStatus>>& previous,
                                              const AsyncValue<ConnectionStatus>& next) {
    const QString query = state().query;
    if (globalSearchCameOnline(previous, next) && !query.isEmpty()) queue(query, true);
  });
  const QString query = ref.read(chatListQueryProvider).trimmed();
  if (query.isEmpty()) return {};
  // As in startSearchPager, the work waits until build has returned. It calls search directly, so
  // a query that is already there when the provider is built skips the 300 ms.
  timer_ = Clock::current().startTimer(std::chrono::milliseconds(0), lifetime_.bind([this, query] {
                                         setPeopleQuery(query);
                                         spawn(search(query));
                                       }));
  // The fields are the query, the hits, whether a search is running and the failure.
  return GlobalMessageResults{query, {}, true, std::nullopt};
}

void GlobalSearch::setPeopleQuery(const QString& query) {
  ref().read(peopleSearchProvider(kGlobalSearchScope).notifier())->setQuery(query);
}

// Force is required here, because the query is by definition the one already in the state.
void GlobalSearch::retry() { queue(state().query, true); }

// Takes in a new text, or the same one again with force, and starts search after the debounce.
// Typing "an" and then "ann" within 300 ms resets the first timer, so only "ann" is searched.
void GlobalSearch::queue(const QString& text, bool force) {
  const QString query = text.trimmed();
  const GlobalMessageResults current = state();
  // The comparison uses the trimmed text, so adding a space after "ann" changes nothing and does
  // not restart the search.
  if (!force && query == current.query) return;
  timer_.reset();
  // Raised here and not only in search, so that an answer to the old query arriving during the
  // debounce is already out of date and gets dropped.
  ++generation_;
  setPeopleQuery(query);
  if (query.isEmpty()) {
    // A blank text clears the results at once, and no timer is started.
    setState(GlobalMessageResults{});
    return;
  }
  // The earlier hits stay visible under the new query until something replaces them, with loading
  // set to true.
  setState(GlobalMessageResults{query, current.hits, true, std::nullopt});
  timer_ = Clock::current().startTimer(debounce, lifetime_.bind([this, query] { spawn(search(query)); }));
}

// Publishes up to two results for one query, the stored hits and then the repository's answer. The
// query is taken by value because the coroutine outlives its caller's string.
QCoro::Task<> GlobalSearch::search(QString query) {
  // This run takes a number of its own. If a later queue or search raises the counter, for example
  // from 4 to 5, the run that holds 4 stops at its next check.
  const quint64 generation = ++generation_;
  const LifetimeGuard alive = lifetime_.guard();
  const LocalMessageSearch local = ref().read(localMessageSearchProvider);
  const std::shared_ptr<MessageRepository> repository = ref().read(messageRepositoryProvider);
  // What this device holds shows first; the backend's answer replaces it.
  auto reading = local(query, std::nullopt);
  const QList<MessageSearchHit> stored = co_await std::move(reading);
  // Checked after each wait. The guard has to come first, since the other two conditions read
  // members that are gone if the notifier is.
  if (!alive || !mounted() || generation != generation_) co_return;
  // An empty stored result is not published, so the hits already on screen stay until the
  // repository answers. Loading stays true because that answer is still to come.
  if (!stored.isEmpty()) setState(GlobalMessageResults{query, stored, true, std::nullopt});
  auto searching = repository->search(query, std::nullopt, std::nullopt);
  const Result<MessageSearchPage> result = co_await std::move(searching);
  if (!alive || !mounted() || generation != generation_) co_return;
  if (const auto* ok = result.ok()) {
    setState(GlobalMessageResults{query, ok->value.hits, false, std::nullopt});
  } else {
    setState(GlobalMessageResults{query, {}, false, result.err()->failure});
  }
}

const NotifierProvider<GlobalSearch> globalSearchProvider{QStringLiteral("globalSearchProvider"),
                                                          {.autoDispose = true}};

// ---- filter, chats, opened chat -------------------------------------------------------------

SearchFilter GlobalSearchFilter::build(Ref& ref) {
  // Clearing the search field returns the filter to all, so the next search does not start
  // narrowed by an old choice.
  ref.listen(chatListQueryProvider, [this](const QString& text) {
    if (text.trimmed().isEmpty() && state() != SearchFilter::all) setState(SearchFilter::all);
  });
  return SearchFilter::all;
}

void GlobalSearchFilter::select(SearchFilter filter) {
  // Choosing the filter that is already set writes no state, so listeners are not notified for
  // nothing.
  if (filter != state()) setState(filter);
}

const NotifierProvider<GlobalSearchFilter> globalSearchFilterProvider{QStringLiteral("globalSearchFilterProvider")};

const Provider<QList<Chat>> searchableChatsProvider{QStringLiteral("searchableChatsProvider"),
                                                    [](Ref& ref) {
                                                      const AsyncValue<QList<Chat>> chats =
                                                          ref.watch(chatListChatsProvider);
                                                      const QList<Chat>* list = chats.valueOrNull();
                                                      return list ? *list : QList<Chat>{};
                                                    },
                                                    {.autoDispose = true}};

std::optional<QString> SearchOpenedChat::build(Ref& ref) {
  // A blank query ends the search, so the marks in the opened thread are removed with it.
  ref.listen(chatListQueryProvider, [this](const QString& text) {
    if (text.trimmed().isEmpty()) clear();
  });
  return std::nullopt;
}

void SearchOpenedChat::open(const QString& chatId, const QString& query, const QString& messageId) {
  const std::optional<QString> previous = state();
  // Marks are kept in one chat at a time. Opening chat B after chat A clears A first; opening
  // another hit in A skips the clearing, and the call to show below passes the new query and
  // message.
  if (previous && *previous != chatId) ref().read(threadHighlightsProvider(*previous).notifier())->clear();
  setState(chatId);
  ref().read(threadHighlightsProvider(chatId).notifier())->show(query, messageId);
}

void SearchOpenedChat::clear() {
  // The id is copied before the state is reset, because it is needed to find the thread whose
  // marks are cleared. With no opened chat there is nothing to do.
  const std::optional<QString> previous = state();
  if (!previous) return;
  ref().read(threadHighlightsProvider(*previous).notifier())->clear();
  setState(std::nullopt);
}

const NotifierProvider<SearchOpenedChat> searchOpenedChatProvider{QStringLiteral("searchOpenedChatProvider")};

// ---- pagers ---------------------------------------------------------------------------------

PagedSearchResults<Person> GlobalPeoplePages::build(Ref& ref) {
  // The pager exists only if something was queued, hence the test. It is stopped but not
  // destroyed, and a later build goes on using it.
  ref.onDispose([this] {
    if (pager_) pager_->dispose();
    lifetime_.renew();
  });
  std::function<Pager<Person>&()> pagerOf = [this]() -> Pager<Person>& { return pager(); };
  listenForSearchPager<GlobalPeoplePages, Person>(ref, this, pagerOf);
  kick_.reset();
  return startSearchPager<Person>(ref, lifetime_, pagerOf, kick_);
}

Pager<Person>& GlobalPeoplePages::pager() {
  // Created on first use and then kept. The hooks capture this, which holds because the notifier
  // owns the pager.
  if (!pager_) {
    Pager<Person>::Hooks hooks;
    // Turns the repository's people page into the pager's own page type; a failure is passed on
    // unchanged. No localItems hook is set for people, so the pager goes straight to the fetch.
    hooks.fetchPage = [this](QString query, std::optional<QString> cursor) -> QCoro::Task<Result<SearchPage<Person>>> {
      const std::shared_ptr<PeopleRepository> people = ref().read(peopleRepositoryProvider);
      auto asking = people->searchPeoplePage(query, cursor);
      const Result<PeopleSearchPage> result = co_await std::move(asking);
      if (const Err* err = result.err()) co_return *err;
      co_return Ok{SearchPage<Person>{result.ok()->value.people, result.ok()->value.nextCursor}};
    };
    hooks.keyOf = [](const Person& person) { return person.id; };
    hooks.readState = [this] { return state(); };
    hooks.writeState = [this](PagedSearchResults<Person> next) { setState(std::move(next)); };
    hooks.isMounted = [this] { return mounted(); };
    pager_ = std::make_unique<Pager<Person>>(std::move(hooks));
  }
  return *pager_;
}

void GlobalPeoplePages::loadMore() { pager().loadMore(); }
void GlobalPeoplePages::retry() { pager().retry(); }

const NotifierProvider<GlobalPeoplePages> globalPeoplePagesProvider{QStringLiteral("globalPeoplePagesProvider"),
                                                                    {.autoDispose = true}};

PagedSearchResults<MessageSearchHit> GlobalSectionPages::build(Ref& ref) {
  ref.onDispose([this] {
    if (pager_) pager_->dispose();
    lifetime_.renew();
  });
  std::function<Pager<MessageSearchHit>&()> pagerOf = [this]() -> Pager<MessageSearchHit>& { return pager(); };
  listenForSearchPager<GlobalSectionPages, MessageSearchHit>(ref, this, pagerOf);
  kick_.reset();
  return startSearchPager<MessageSearchHit>(ref, lifetime_, pagerOf, kick_);
}

Pager<MessageSearchHit>& GlobalSectionPages::pager() {
  if (!pager_) {
    // Copied into a local so that the hooks below capture the section by value.
    const MessageSearchSection section = section_;
    Pager<MessageSearchHit>::Hooks hooks;
    hooks.fetchPage = [this, section](QString query,
                                      std::optional<QString> cursor) -> QCoro::Task<Result<SearchPage<MessageSearchHit>>> {
      const std::shared_ptr<MessageRepository> messages = ref().read(messageRepositoryProvider);
      auto asking = messages->searchSection(section, query, cursor);
      const Result<MessageSearchPage> result = co_await std::move(asking);
      if (const Err* err = result.err()) co_return *err;
      SearchPage<MessageSearchHit> page;
      for (const MessageSearchHit& hit : result.ok()->value.hits) {
        // Hits whose message has no id are left out. A page can therefore hold fewer items than
        // the repository returned, or none, while its cursor still leads on to the next one.
        if (hit.message.id) page.items.append(hit);
      }
      page.nextCursor = result.ok()->value.nextCursor;
      co_return Ok{page};
    };
    // Uses the same stored search as GlobalSearch, but narrowed to this section, so stored hits
    // can be shown before the first page arrives.
    hooks.localItems = [this, section](QString query) -> QCoro::Task<QList<MessageSearchHit>> {
      const LocalMessageSearch local = ref().read(localMessageSearchProvider);
      auto reading = local(query, section);
      co_return co_await std::move(reading);
    };
    hooks.keyOf = [](const MessageSearchHit& hit) { return searchHitIdentity(hit); };
    hooks.readState = [this] { return state(); };
    hooks.writeState = [this](PagedSearchResults<MessageSearchHit> next) { setState(std::move(next)); };
    hooks.isMounted = [this] { return mounted(); };
    pager_ = std::make_unique<Pager<MessageSearchHit>>(std::move(hooks));
  }
  return *pager_;
}

void GlobalSectionPages::loadMore() { pager().loadMore(); }
void GlobalSectionPages::retry() { pager().retry(); }

// The section is the family's key and reaches the notifier through its constructor, so each
// section has its own pager, cursor and loading state.
const NotifierFamily<MessageSearchSection, GlobalSectionPages> globalSectionPagesProvider{
    QStringLiteral("globalSectionPagesProvider"), {.autoDispose = true}};

}  // namespace talvio
