/*
 * Keeps the blocked list in a poller and edits it in place when a block or unblock succeeds. A
 * poll runs fetch(), which asks the backend, looks up the stored people and merges both into
 * BlockedPerson values. block() and unblock() send the request, push an edited list if theirs is
 * still the latest change of that user, and then poll so that the backend has the last word. Two
 * counters tie this together: asked_ orders the changes, and changes_ tells a running fetch that
 * its answer may be old.
 */
#include "features/blocking/data/api_block_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/api_client.h"
#include "features/people/data/people_mapping.h"

#include <algorithm>

namespace talvio {

namespace {

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

bool blockListHas(const QList<BlockedPerson>& people, const QString& userId) {
  return std::any_of(people.begin(), people.end(), [&](const BlockedPerson& p) { return p.userId == userId; });
}

}  // namespace

QString BlockApiPaths::block(const QString& userId) {
  return apiPath({"api", "v1", "mobile", "users", userId, "block"});
}

ApiBlockRepository::ApiBlockRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<ConnectionMonitor> monitor,
                                       std::shared_ptr<ForegroundSignal> foreground, KnownLookup known,
                                       std::shared_ptr<SocketSignal> socket, Clock* clock)
    : api_(std::move(api)), known_(std::move(known)), clock_(clock ? *clock : Clock::current()) {
  PollerOptions options;
  options.socket = std::move(socket);
  options.refreshOnResumeAfter = refreshOnResumeAfter;
  options.clock = clock;
  // The fetch calls shared_from_this(), so the repository must already be owned by a shared_ptr
  // when the first poll runs.
  poller_ = std::make_unique<Poller<QList<BlockedPerson>>>(
      std::move(monitor), QStringLiteral("blocked"),
      [this]() -> QCoro::Task<Result<QList<BlockedPerson>>> {
        // The repository owns the poller, which ends its fetches when disposed.
        auto self = shared_from_this();
        auto fetching = fetch();
        co_return co_await std::move(fetching);
      },
      std::move(foreground), interval, options);
}

ApiBlockRepository::~ApiBlockRepository() { dispose(); }

// The destructor calls this as well, so the poller has to accept being disposed twice.
void ApiBlockRepository::dispose() { poller_->dispose(); }

// The backend entry comes first and the stored person fills the gaps: the username, then the
// stored name, is the fallback for the full name, and a blank avatar address counts as none. The
// job title can only come from the stored person.
BlockedPerson ApiBlockRepository::blockedPersonOf(const BlockedUserDto& entry, const std::optional<Person>& known) {
  BlockedPerson person;
  person.userId = entry.id;
  const std::optional<QString> fallback =
      entry.username ? entry.username : (known ? std::optional<QString>(known->name) : std::nullopt);
  person.name = fullName(entry.firstName, entry.lastName, fallback);
  if (known && !known->jobTitle.trimmed().isEmpty()) person.jobTitle = known->jobTitle;
  if (!isBlank(entry.avatarThumbUrl)) {
    person.avatarUrl = entry.avatarThumbUrl;
  } else if (known && !isBlank(known->avatarUrl)) {
    person.avatarUrl = known->avatarUrl;
  }
  person.blockedAt = entry.blockedAt.toUTC();
  return person;
}

QCoro::Task<Result<QList<BlockedUserDto>>> ApiBlockRepository::list() {
  auto read = [](const ApiResponse& response) { return readBlockedList(response.body()); };
  return api_->get(BlockApiPaths::list, std::move(read));
}

// The lookup only adds details, so a failure is logged by its type and answered with an empty
// hash; the blocked list still loads without them.
QCoro::Task<QHash<QString, Person>> ApiBlockRepository::knownPeople(QStringList ids) {
  if (ids.isEmpty() || !known_) co_return QHash<QString, Person>{};
  try {
    auto lookup = known_(std::move(ids));
    co_return co_await std::move(lookup);
  } catch (...) {
    developerLog(QStringLiteral("talvio.blocking"), 900,
                 QStringLiteral("known people: ") + errorTypeName(std::current_exception()));
  }
  co_return QHash<QString, Person>{};
}

QCoro::Task<Result<QList<BlockedPerson>>> ApiBlockRepository::fetch() {
  std::optional<Result<QList<BlockedUserDto>>> answer;
  for (int request = 1; request <= maxRequestsPerFetch; ++request) {
    // Compared again after the await. If this is 4 and a block succeeds while the request runs,
    // changes_ is 5 and the list is asked for again. The answer to the last permitted request is
    // used even if it was overtaken too.
    const quint64 noted = changes_;
    auto asking = list();
    answer.emplace(co_await std::move(asking));
    if (answer->err()) co_return *answer->err();
    // A block or unblock landed meanwhile: this answer may predate it.
    if (changes_ == noted) break;
  }
  const QList<BlockedUserDto>& entries = answer->ok()->value;
  QStringList ids;
  for (const BlockedUserDto& entry : entries) ids.append(entry.id);
  auto lookup = knownPeople(ids);
  const QHash<QString, Person> known = co_await std::move(lookup);
  QList<BlockedPerson> people;
  for (const BlockedUserDto& entry : entries) {
    const auto found = known.constFind(entry.id);
    people.append(blockedPersonOf(entry, found == known.constEnd() ? std::nullopt : std::optional<Person>(*found)));
  }
  co_return Ok{people};
}

// The task is handed over as a parameter, so the coroutine frame owns it; a capture would be gone
// with the temporary lambda. The result is dropped here.
void ApiBlockRepository::pollSoon() {
  spawn([](QCoro::Task<Result<QList<BlockedPerson>>> poll) -> QCoro::Task<> {
    co_await std::move(poll);
  }(poller_->pollNow()));
}

QCoro::Task<Result<void>> ApiBlockRepository::block(QString userId) {
  // An empty id would post to the user collection: it names nobody.
  if (userId.isEmpty()) co_return Err{AppFailure::notFound()};
  // Keeps the repository alive until the request has been answered, even if its owners let go
  // meanwhile.
  auto self = shared_from_this();
  // Numbers this change so that a late answer can be recognised. If a block of u1 gets 1 and an
  // unblock of u1 gets 2, the answer to 1 finds 2 in latestChange_ and leaves the list alone,
  // though it still triggers a poll.
  const quint64 change = ++asked_;
  latestChange_.insert(userId, change);
  // Status 400 is reported as a validation failure of userId with the code "self"; other errors
  // are left to the client's own handling.
  ApiRecover<void> recover = [](const ApiError& error) -> std::optional<Result<void>> {
    if (error.status == 400)
      return Result<void>(Err{AppFailure::validation(QStringLiteral("userId"), QStringLiteral("self"))});
    return std::nullopt;
  };
  auto request = api_->post(BlockApiPaths::block(userId), ApiClient::ignoreBody, {}, std::move(recover));
  const Result<void> result = co_await std::move(request);
  if (result.err()) co_return result;
  // Counted only after success and before the list is touched, so that a fetch already under way
  // asks again rather than bringing back the list from before this change.
  ++changes_;
  const bool latest = latestChange_.value(userId) == change;
  // With no list loaded yet nothing is pushed: a list of just this person would look like the
  // complete one. The poll below brings it instead.
  if (const auto held = poller_->value(); latest && held && !blockListHas(*held, userId)) {
    auto lookup = knownPeople({userId});
    const QHash<QString, Person> known = co_await std::move(lookup);
    const std::optional<Person> person =
        known.contains(userId) ? std::optional<Person>(known.value(userId)) : std::nullopt;
    BlockedPerson added;
    added.userId = userId;
    added.name = person ? person->name : QString();
    added.blockedAt = clock_.now().toUTC();
    if (person && !person->jobTitle.trimmed().isEmpty()) added.jobTitle = person->jobTitle;
    if (person) added.avatarUrl = person->avatarUrl;
    // The new person goes to the top, and an entry with the same id is left out so that nobody
    // appears twice.
    QList<BlockedPerson> next{added};
    for (const BlockedPerson& other : *held) {
      if (other.userId != userId) next.append(other);
    }
    poller_->push(next);
  }
  pollSoon();
  co_return result;
}

// Uses the same numbering as block(), so the later of a block and an unblock of one user decides
// what the list shows.
QCoro::Task<Result<void>> ApiBlockRepository::unblock(QString userId) {
  if (userId.isEmpty()) co_return Err{AppFailure::notFound()};
  auto self = shared_from_this();
  const quint64 change = ++asked_;
  latestChange_.insert(userId, change);
  auto request = api_->del(BlockApiPaths::block(userId), ApiClient::ignoreBody);
  const Result<void> result = co_await std::move(request);
  if (result.err()) co_return result;
  ++changes_;
  const bool latest = latestChange_.value(userId) == change;
  if (auto held = poller_->value(); latest && held && blockListHas(*held, userId)) {
    held->removeIf([&](const BlockedPerson& person) { return person.userId == userId; });
    poller_->push(*held);
  }
  pollSoon();
  co_return result;
}

QCoro::Task<Result<void>> ApiBlockRepository::refresh() {
  auto self = shared_from_this();
  auto polling = poller_->pollNow();
  const Result<QList<BlockedPerson>> result = co_await std::move(polling);
  if (const Err* err = result.err()) co_return *err;
  co_return Ok{};
}

// Does nothing while no list is held. If the list has u1 and a lookup says u1 is not blocked, true
// differs from false and a poll settles it; the list itself is not edited on that word.
void ApiBlockRepository::noteBlockedByMe(const QString& userId, bool blockedByMe) {
  const auto held = poller_->value();
  if (held && blockListHas(*held, userId) != blockedByMe) pollSoon();
}

Stream<QList<BlockedPerson>> ApiBlockRepository::watchBlocked() {
  // Held weakly so that a stream somebody keeps does not keep the repository alive. Listening
  // after it is gone ends the stream at once.
  std::weak_ptr<ApiBlockRepository> weak = weak_from_this();
  return Stream<QList<BlockedPerson>>([weak](Listener<QList<BlockedPerson>> out) -> Subscription {
    auto self = weak.lock();
    if (!self) {
      if (out.onDone) out.onDone();
      return Subscription();
    }
    // Copied for the failure listener below, since the other callbacks are moved into the value
    // subscription.
    auto onError = out.onError;
    auto values =
        std::make_shared<Subscription>(self->poller_->watch().listen(std::move(out.onData), {}, std::move(out.onDone)));
    // Once a list exists, failed polls leave it standing.
    auto failures =
        std::make_shared<Subscription>(self->poller_->failures().listen([weak, onError](const AppFailure& failure) {
          auto repository = weak.lock();
          if (repository && !repository->poller_->value() && onError) onError(std::make_exception_ptr(failure));
        }));
    // The two subscriptions act as one for the caller: cancelling it must end both, or failures
    // would still be reported.
    return Subscription([values, failures] {
      values->cancel();
      failures->cancel();
    });
  });
}

}  // namespace talvio
