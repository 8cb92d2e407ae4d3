/*
 * Puts a local store beside another PeopleRepository. Searches and presence pass straight through,
 * while getPeople reads the store first and asks the remote for the ids it lacks, and getPerson
 * asks the remote first and turns to the store on a network failure. Fetched people and polled own
 * records go through remember, which writes them to the store for later calls. watchMe merges the
 * remote stream with one stored record, coordinated by a shared CachedPeopleOwnWatch.
 */
#include "features/people/data/cached_people_repository.h"

#include "shared/store/daos/people_dao.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/local_cache/local_cache.h"

#include <QHash>
#include <QSet>

namespace talvio {

CachedPeopleRepository::CachedPeopleRepository(std::shared_ptr<PeopleRepository> remote,
                                               std::shared_ptr<LocalCache> cache, OwnId ownId)
    : remote_(std::move(remote)), cache_(std::move(cache)), ownId_(std::move(ownId)) {}

QCoro::Task<Result<QList<Person>>> CachedPeopleRepository::searchPeople(QString query) {
  return remote_->searchPeople(std::move(query));
}

QCoro::Task<Result<PeopleSearchPage>> CachedPeopleRepository::searchPeoplePage(QString query,
                                                                               std::optional<QString> cursor) {
  return remote_->searchPeoplePage(std::move(query), std::move(cursor));
}

Stream<PresenceMap> CachedPeopleRepository::watchPresence(QStringList ids) {
  return remote_->watchPresence(std::move(ids));
}

// Static and given its own shared_ptr, so watchMe can spawn it and the write can outlive the
// repository.
QCoro::Task<> CachedPeopleRepository::remember(std::shared_ptr<LocalCache> cache, QList<Person> people) {
  if (people.isEmpty()) co_return;
  try {
    auto opening = cache->database();
    const auto db = co_await std::move(opening);
    auto writing = db->peopleDao().upsertPeople(std::move(people), cache->now());
    co_await std::move(writing);
  } catch (...) {
    // A failing store never spoils a good answer.
  }
}

namespace {

QCoro::Task<QHash<QString, Person>> storedPeople(std::shared_ptr<LocalCache> cache, QStringList ids) {
  QHash<QString, Person> byId;
  try {
    auto opening = cache->database();
    const auto db = co_await std::move(opening);
    auto reading = db->peopleDao().people(QSet<QString>(ids.begin(), ids.end()));
    const QList<Person> people = co_await std::move(reading);
    for (const Person& person : people) byId.insert(person.id, person);
  } catch (...) {
    // Unreadable store: everybody is asked of the backend.
  }
  co_return byId;
}

}  // namespace

QCoro::Task<Result<QList<Person>>> CachedPeopleRepository::getPeople(QStringList ids) {
  ids.removeDuplicates();
  ids.removeAll(QString());
  if (ids.isEmpty()) co_return Ok{QList<Person>{}};
  auto readingStore = storedPeople(cache_, ids);
  QHash<QString, Person> found = co_await std::move(readingStore);

  // A stored record is used whatever its age, so only ids without one cause a request.
  QStringList missing;
  for (const QString& id : ids) {
    if (!found.contains(id)) missing.append(id);
  }
  // Asks for the missing ids in slices, one after the other: 450 of them start at 0, 200 and 400
  // and give requests of 200, 200 and 50.
  for (qsizetype start = 0; start < missing.size(); start += batchSize) {
    auto asking = remote_->getPeople(missing.mid(start, batchSize));
    const Result<QList<Person>> batch = co_await std::move(asking);
    if (const Err* err = batch.err()) {
      // Offline, the people stored are all there is to say.
      if (err->failure.is<AppFailureNetwork>()) break;
      // Any other failure drops the people gathered so far, although earlier batches have already
      // been handed to remember.
      co_return *err;
    }
    auto writing = remember(cache_, batch.ok()->value);
    co_await std::move(writing);
    for (const Person& person : batch.ok()->value) found.insert(person.id, person);
  }

  // Rebuilds the answer in the order of the ids asked; an id found nowhere is left out, so the
  // list can be shorter than ids.
  QList<Person> people;
  for (const QString& id : ids) {
    if (const auto person = found.constFind(id); person != found.constEnd()) people.append(*person);
  }
  co_return Ok{people};
}

QCoro::Task<Result<Person>> CachedPeopleRepository::getPerson(QString id) {
  auto asking = remote_->getPerson(id);
  Result<Person> result = co_await std::move(asking);
  if (const auto* ok = result.ok()) {
    auto writing = remember(cache_, {ok->value});
    co_await std::move(writing);
    co_return result;
  }
  // Other failures go back as they are, so that a stored record does not mask them.
  if (!result.err()->failure.is<AppFailureNetwork>() || id.isEmpty()) co_return result;
  try {
    auto opening = cache_->database();
    const auto db = co_await std::move(opening);
    auto reading = db->peopleDao().person(id);
    const std::optional<Person> stored = co_await std::move(reading);
    if (stored) co_return Ok{*stored};
  } catch (...) {
    // Nothing stored to fall back on.
  }
  co_return result;
}

namespace {

// Shared by the two producers of one watchMe subscription. polled keeps the stored record from
// arriving after a fresher polled one, cancelled keeps it from arriving after the listener has
// left, and polling lets the cancel reach the remote stream.
struct CachedPeopleOwnWatch {
  bool polled = false;
  bool cancelled = false;
  Subscription polling;
};

QCoro::Task<> emitStoredOwnPerson(std::shared_ptr<LocalCache> cache, CachedPeopleRepository::OwnId ownId,
                                  std::shared_ptr<CachedPeopleOwnWatch> watch, std::function<void(const Person&)> out) {
  try {
    auto readingId = ownId();
    const std::optional<QString> id = co_await std::move(readingId);
    // Checked here to save the database read, and again before out because a poll or a cancel can
    // happen while this coroutine waits.
    if (!id || id->isEmpty() || watch->cancelled || watch->polled) co_return;
    auto opening = cache->database();
    const auto db = co_await std::move(opening);
    auto reading = db->peopleDao().person(*id);
    const std::optional<Person> stored = co_await std::move(reading);
    if (stored && !watch->cancelled && !watch->polled) out(*stored);
  } catch (...) {
    // Nothing stored to show: the poll answers.
  }
}

}  // namespace

Stream<Person> CachedPeopleRepository::watchMe() {
  auto cache = cache_;
  // Captures the cache and not this, so the mapping does not need the repository alive. The write
  // is spawned, so the listener does not wait for the store.
  Stream<Person> polled = remote_->watchMe().map([cache](const Person& person) {
    spawn(remember(cache, {person}));
    return person;
  });
  if (!ownId_) return polled;
  return Stream<Person>([cache, ownId = ownId_, polled](Listener<Person> out) {
           auto watch = std::make_shared<CachedPeopleOwnWatch>();
           std::function<void(const Person&)> emit = out.onData;
           // Listening comes before the stored read is spawned, so a poll that delivers at once
           // has set polled by the time the read checks it.
           watch->polling = polled.listen(
               [watch, emit](const Person& person) {
                 watch->polled = true;
                 emit(person);
               },
               std::move(out.onError), std::move(out.onDone));
           spawn(emitStoredOwnPerson(cache, ownId, watch, emit));
           return Subscription([watch] {
             watch->cancelled = true;
             watch->polling.cancel();
           });
         })
      .distinct();
}

}  // namespace talvio
