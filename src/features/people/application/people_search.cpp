/*
 * Runs a debounced people search as a state machine. A new query first shows the loading state
 * with the earlier people, then a timer starts search(), which ends in results, offline or failed.
 * generation_ rises with each build, query and search, and an answer is used only if its number is
 * still the current one.
 */
#include "features/people/application/people_search.h"

#include "core/di/api_providers.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/people/application/people_providers.h"

namespace talvio {

QList<Person> PeopleSearchState::people() const {
  switch (kind) {
    case Kind::results:
      return results;
    case Kind::loading:
      return shown.value_or(QList<Person>{});
    case Kind::offline:
    case Kind::failed:
      break;
  }
  return {};
}

PeopleSearchState PeopleSearch::build(Ref& ref) {
  repository_ = ref.watch(peopleRepositoryProvider);
  timer_.reset();
  // The repository may have changed; a new number makes answers from the old one stale.
  ++generation_;
  ref.onDispose([this] {
    timer_.reset();
    lifetime_.renew();
  });
  // Only an offline search is repeated by itself; a failed one waits for retry() or for
  // setQuery().
  ref.listen(connectionStatusProvider, [this](const AsyncValue<ConnectionStatus>& status) {
    const ConnectionStatus* now = status.valueOrNull();
    if (now && *now == ConnectionStatus::online && state().kind == PeopleSearchState::Kind::offline) retry();
  });
  // The empty query lists the people already known; it starts right after this build.
  timer_ =
      Clock::current().startTimer(std::chrono::milliseconds(0), lifetime_.bind([this] { spawn(search(QString())); }));
  return PeopleSearchState::loading(QString(), std::nullopt);
}

std::optional<QList<Person>> PeopleSearch::keptPeople() const {
  const PeopleSearchState current = state();
  if (current.kind == PeopleSearchState::Kind::results) return current.results;
  // While loading, the earlier list is handed on, so the answer for "an" stays visible through
  // "ann" and "anna".
  if (current.kind == PeopleSearchState::Kind::loading) return current.shown;
  return std::nullopt;
}

void PeopleSearch::setQuery(const QString& text) {
  const QString query = text.trimmed();
  const PeopleSearchState current = state();
  // Typing a space after "ann" starts nothing, but entering the same text after a failure searches
  // again.
  if (query == current.query && current.kind != PeopleSearchState::Kind::failed) return;
  timer_.reset();
  // Raised here already, so that an older answer arriving during the debounce cannot replace the
  // loading state.
  ++generation_;
  setState(PeopleSearchState::loading(query, keptPeople()));
  timer_ = Clock::current().startTimer(debounce, lifetime_.bind([this, query] { spawn(search(query)); }));
}

void PeopleSearch::retry() {
  timer_.reset();
  const QString query = state().query;
  setState(PeopleSearchState::loading(query, keptPeople()));
  spawn(search(query));
}

QCoro::Task<> PeopleSearch::search(QString query) {
  const quint64 generation = ++generation_;
  const LifetimeGuard alive = lifetime_.guard();
  const std::shared_ptr<PeopleRepository> repository = repository_;
  auto searching = repository->searchPeople(query);
  const Result<QList<Person>> answer = co_await std::move(searching);
  // If search 4 is still waiting when setQuery() moves the number to 5, its answer is dropped. The
  // guard is tested first because the notifier itself may be gone.
  if (!alive || !mounted() || generation != generation_) co_return;
  if (const auto* ok = answer.ok()) {
    setState(PeopleSearchState::answered(query, ok->value));
  } else if (answer.err()->failure.is<AppFailureNetwork>()) {
    setState(PeopleSearchState::offlineFor(query));
  } else {
    setState(PeopleSearchState::failedFor(query));
  }
}

const NotifierFamily<QString, PeopleSearch> peopleSearchProvider{QStringLiteral("peopleSearchProvider"),
                                                                 {.autoDispose = true}};

}  // namespace talvio
