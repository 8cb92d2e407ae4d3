/*
 * Reads people from the API and keeps their presence and the user's own profile live. Single and
 * batch lookups end in the same user records, which are mapped to people or, for the presence hub,
 * to a presence map. Along the way they report who the signed-in user has blocked. Searches go to
 * the server or, when the text gives no server query, to the people already known. Feed events
 * reach the hub until dispose(), which ends the feed subscriptions and the hub together.
 */
#include "features/people/data/api/api_people_repository.h"

#include "core/network/api_client.h"
#include "core/network/bounded_parallel.h"
#include "core/network/poller.h"
#include "shared/realtime/realtime_feed.h"
#include "core/utils/search/search_query.h"
#include "core/network/bearer_token_source.h"
#include "features/people/data/people_mapping.h"
#include "features/people/data/presence/presence_hub.h"
#include "features/people/domain/person_query.h"

#include <QSet>

namespace talvio {

QString PeopleApiPaths::user(const QString& id) { return apiPath({"api", "v1", "mobile", "users", id}); }

// Without a feed nothing is subscribed. The listeners hold a plain this, which works because the
// destructor calls dispose() and so cancels them before the object is gone.
ApiPeopleRepository::ApiPeopleRepository(Inputs inputs) : in_(std::move(inputs)) {
  if (!in_.feed) return;
  // The hub is made on the first event or reconnection that needs it.
  subscriptions_ += in_.feed->events().listen([this](const RealtimeEvent& event) {
    if (const auto* presence = event.get<PresenceEvent>()) hub()->apply(*presence);
  });
  subscriptions_ += in_.feed->reconnected().listen([this](const std::monostate&) { hub()->refreshAfterReconnect(); });
}

ApiPeopleRepository::~ApiPeopleRepository() { dispose(); }

// Runs from the provider and again from the destructor, so the flag makes the second call do
// nothing. The subscriptions go before the hub, so no event reaches a hub that is already
// disposed.
void ApiPeopleRepository::dispose() {
  if (disposed_) return;
  disposed_ = true;
  subscriptions_.cancelAll();
  if (hub_) hub_->dispose();
}

// The hub cannot be made in the constructor: weak_from_this() is empty until a shared pointer owns
// the object. The lookup holds only a weak pointer, because the repository owns the hub and a
// strong one would close a cycle that keeps both alive.
std::shared_ptr<PresenceHub> ApiPeopleRepository::hub() {
  if (!hub_) {
    std::weak_ptr<ApiPeopleRepository> weak = weak_from_this();
    hub_ = std::make_shared<PresenceHub>(
        [weak](QStringList ids) -> QCoro::Task<Result<PresenceMap>> {
          auto self = weak.lock();
          if (!self) co_return Err{AppFailure::unknown(QStringLiteral("people repository disposed"))};
          auto lookup = self->lookUpMany(std::move(ids));
          const Result<QList<PublicUserDto>> users = co_await std::move(lookup);
          co_return users.map([](const QList<PublicUserDto>& found) {
            PresenceMap map;
            // Ids that the lookup did not find are absent from the map instead of failing it.
            for (const PublicUserDto& dto : found) map.insert(dto.id, presenceFromPublicUser(dto));
            return map;
          });
        },
        in_.monitor, in_.live, in_.socket, in_.clock);
  }
  return hub_;
}

QCoro::Task<std::optional<QString>> ApiPeopleRepository::myId() const {
  if (!in_.myId) co_return std::nullopt;
  auto reading = in_.myId();
  co_return co_await std::move(reading);
}

QCoro::Task<Result<PublicUserDto>> ApiPeopleRepository::lookUp(QString id) {
  // An empty id would turn the path into the user collection: it names nobody.
  if (id.isEmpty()) co_return Err{AppFailure::notFound()};
  auto read = [](const ApiResponse& response) { return PublicUserDto::fromJson(requireJsonObject(response.body())); };
  auto request = in_.api->get(PeopleApiPaths::user(id), std::move(read));
  Result<PublicUserDto> result = co_await std::move(request);
  // The outer check asks whether the server said anything about blocking. A stated false is passed
  // on too, so an unblocking is noted as well.
  if (const auto* ok = result.ok(); ok && ok->value.blockedByMe && in_.noteBlockedByMe) {
    in_.noteBlockedByMe(id, *ok->value.blockedByMe);
  }
  co_return result;
}

QCoro::Task<Result<Person>> ApiPeopleRepository::getPerson(QString id) {
  auto lookup = lookUp(std::move(id));
  const Result<PublicUserDto> user = co_await std::move(lookup);
  co_return user.map([](const PublicUserDto& dto) { return personFromPublicUser(dto); });
}

// Asks for all ids in one request where possible and for the rest one by one. People found in the
// batch come first, then the single ones, so the order of the ids is not kept. Unknown ids are
// left out.
QCoro::Task<Result<QList<PublicUserDto>>> ApiPeopleRepository::lookUpMany(QStringList ids) {
  ids.removeDuplicates();
  ids.removeAll(QString());
  if (ids.isEmpty()) co_return Ok{QList<PublicUserDto>{}};
  auto self = shared_from_this();
  // A comma would split an id in the list: such ids are looked up alone.
  QStringList listed;
  QStringList alone;
  // The condition picks the target list: u1, "a,b" and u2 put u1 and u2 in listed and "a,b" in
  // alone. Once the batch lookup is known to be missing, all of them go to alone.
  for (const QString& id : ids) (id.contains(QLatin1Char(',')) || batchLookupMissing_ ? alone : listed).append(id);

  QList<PublicUserDto> found;
  if (!listed.isEmpty()) {
    GetOptions options;
    options.query = ApiQuery{{QStringLiteral("ids"), listed.join(QLatin1Char(','))}};
    auto read = [](const ApiResponse& response) { return readUserList(response.body()); };
    auto request = in_.api->get(PeopleApiPaths::users, std::move(read), std::move(options));
    const Result<QList<PublicUserDto>> answer = co_await std::move(request);
    if (const auto* ok = answer.ok()) {
      found = ok->value;
      for (const PublicUserDto& user : found) {
        if (user.blockedByMe && in_.noteBlockedByMe) in_.noteBlockedByMe(user.id, *user.blockedByMe);
      }
    } else if (answer.err()->failure.is<AppFailureNotFound>()) {
      // Not found for the list path itself is taken to mean that the backend has no batch lookup.
      // That is remembered as long as this repository lives, and the listed ids join the single
      // lookups so that this call still gets its answer.
      batchLookupMissing_ = true;
      alone += listed;
    } else {
      co_return *answer.err();
    }
  }
  if (!alone.isEmpty()) {
    auto each = lookUpEach(alone);
    const Result<QList<PublicUserDto>> answer = co_await std::move(each);
    if (const Err* err = answer.err()) co_return *err;
    found += answer.ok()->value;
  }
  co_return Ok{found};
}

QCoro::Task<Result<QList<PublicUserDto>>> ApiPeopleRepository::lookUpEach(QStringList ids) {
  // Keeps the repository alive until the last lookup is done, since each of them uses its members.
  auto self = shared_from_this();
  auto running = boundedParallel(ids, [self](const QString& id) { return self->lookUp(id); });
  const std::vector<Result<PublicUserDto>> results = co_await std::move(running);
  QList<PublicUserDto> found;
  for (const Result<PublicUserDto>& result : results) {
    if (const auto* ok = result.ok()) {
      found.append(ok->value);
    } else if (!result.err()->failure.is<AppFailureNotFound>()) {
      co_return *result.err();
    }
  }
  co_return Ok{found};
}

QCoro::Task<Result<QList<Person>>> ApiPeopleRepository::getPeople(QStringList ids) {
  // Duplicates go first, so that a repeated id does not count towards the limit. Too many ids are
  // refused as a whole, before any request.
  ids.removeDuplicates();
  if (ids.size() > maxLookups) co_return Err{AppFailure::validation(QStringLiteral("ids"), QStringLiteral("too_many"))};
  if (ids.isEmpty()) co_return Ok{QList<Person>{}};
  auto self = shared_from_this();
  auto lookup = lookUpMany(ids);
  const Result<QList<PublicUserDto>> answer = co_await std::move(lookup);
  if (const Err* err = answer.err()) co_return *err;
  QHash<QString, Person> byId;
  for (const PublicUserDto& user : answer.ok()->value) byId.insert(user.id, personFromPublicUser(user));
  QList<Person> people;
  // Restores the order asked for: for the ids b, a and c, an answer holding a and b gives b, a.
  // Ids without a person are left out, so the result can be shorter than the request.
  for (const QString& id : ids) {
    if (const auto person = byId.constFind(id); person != byId.constEnd()) people.append(*person);
  }
  co_return Ok{people};
}

// An empty text matches everyone known; otherwise a match on the name or on the phone is enough.
QCoro::Task<QList<Person>> ApiPeopleRepository::knownMatches(QString query, std::optional<QString> me) const {
  const QString text = searchQueryText(query);
  auto reading = in_.known.read(me);
  const QList<Person> known = co_await std::move(reading);
  if (text.isEmpty()) co_return known;
  QList<Person> matches;
  for (const Person& person : known) {
    if (personNameMatches(person, text) || personPhoneMatches(person, text)) matches.append(person);
  }
  co_return matches;
}

// Text without a server query is answered from the known people and sends no request. Otherwise
// the server's answer is cleaned of the user and of duplicates, and a query with digits also adds
// known people by phone.
QCoro::Task<Result<QList<Person>>> ApiPeopleRepository::searchPeople(QString query) {
  auto self = shared_from_this();
  auto readingMe = myId();
  const std::optional<QString> me = co_await std::move(readingMe);
  const std::optional<QString> backendQuery = backendSearchQuery(query);
  if (!backendQuery) {
    auto local = knownMatches(query, me);
    QList<Person> found = co_await std::move(local);
    co_return Ok{std::move(found)};
  }

  GetOptions options;
  options.query =
      ApiQuery{{QStringLiteral("q"), *backendQuery}, {QStringLiteral("limit"), QString::number(searchLimit)}};
  auto read = [](const ApiResponse& response) { return readUserList(response.body()); };
  auto request = in_.api->get(PeopleApiPaths::search, std::move(read), std::move(options));
  const Result<QList<PublicUserDto>> answer = co_await std::move(request);
  if (const Err* err = answer.err()) co_return *err;

  QList<Person> people;
  QSet<QString> ids;
  for (const PublicUserDto& user : answer.ok()->value) {
    // If the own id is not known, nobody can be left out as the user; duplicates are still
    // dropped.
    if ((me && user.id == *me) || ids.contains(user.id)) continue;
    ids.insert(user.id);
    people.append(personFromPublicUser(user));
  }
  if (!personSearchDigits(*backendQuery).isEmpty()) {
    // Known people the server search missed, found by their phone digits.
    auto reading = in_.known.read(me);
    const QList<Person> known = co_await std::move(reading);
    for (const Person& person : known) {
      // The ids taken from the server are checked first, so a person found both ways is listed
      // once.
      if (!ids.contains(person.id) && personPhoneMatches(person, *backendQuery)) {
        ids.insert(person.id);
        people.append(person);
      }
    }
  }
  // The known people were added at the end, so the merged list is sorted as a whole.
  sortByName(people);
  co_return Ok{people};
}

// Unlike searchPeople(), this adds no known people and does not sort: the pages keep the server's
// order. The cursor is passed through as given, and a local answer has none, which makes it a
// single page.
QCoro::Task<Result<PeopleSearchPage>> ApiPeopleRepository::searchPeoplePage(QString query,
                                                                            std::optional<QString> cursor) {
  auto self = shared_from_this();
  auto readingMe = myId();
  const std::optional<QString> me = co_await std::move(readingMe);
  const std::optional<QString> backendQuery = backendSearchQuery(query);
  if (!backendQuery) {
    auto local = knownMatches(query, me);
    QList<Person> found = co_await std::move(local);
    co_return Ok{PeopleSearchPage{std::move(found), std::nullopt}};
  }
  GetOptions options;
  options.query = ApiQuery{{QStringLiteral("q"), *backendQuery},
                           {QStringLiteral("tab"), QStringLiteral("people")},
                           {QStringLiteral("limit"), QString::number(searchLimit)},
                           {QStringLiteral("cursor"), cursor}};
  auto read = [](const ApiResponse& response) { return readPeopleSearchPage(response.body()); };
  auto request = in_.api->get(PeopleApiPaths::pagedSearch, std::move(read), std::move(options));
  Result<PeopleSearchPage> page = co_await std::move(request);
  if (const Err* err = page.err()) co_return *err;
  PeopleSearchPage result = page.ok()->value;
  // Done after the page was cut on the server, so a page can hold one person fewer than were sent,
  // with its cursor unchanged.
  if (me) result.people.removeIf([&](const Person& person) { return person.id == *me; });
  co_return Ok{result};
}

// The poller is made when someone listens, not when the stream is created. Its request holds the
// API client and the token source but not the repository, so an open stream does not keep the
// repository alive. If the repository is already gone, the listener gets an empty subscription.
Stream<Person> ApiPeopleRepository::watchMe() {
  std::weak_ptr<ApiPeopleRepository> weak = weak_from_this();
  return Stream<Person>([weak](Listener<Person> out) -> Subscription {
    auto self = weak.lock();
    if (!self) return Subscription();
    PollerOptions options;
    options.socket = self->in_.socket;
    options.clock = self->in_.clock;
    auto api = self->in_.api;
    auto tokens = self->in_.tokens;
    auto poller = std::make_shared<Poller<Person>>(
        self->in_.monitor, QStringLiteral("me"),
        [api, tokens]() -> QCoro::Task<Result<Person>> {
          if (tokens) {
            auto asking = tokens->bearerToken();
            const std::optional<QString> token = co_await std::move(asking);
            // Without a token the poll reports a revoked session and sends no request.
            if (!token) co_return Err{AppFailure::sessionRevoked()};
          }
          auto read = [](const ApiResponse& response) {
            return personFromMe(MeResponseDto::fromJson(requireJsonObject(response.body())));
          };
          auto request = api->get(PeopleApiPaths::me, std::move(read));
          co_return co_await std::move(request);
        },
        self->in_.live, meInterval, options);
    auto values = std::make_shared<Subscription>(
        poller->values().listen(std::move(out.onData), std::move(out.onError), std::move(out.onDone)));
    return Subscription([poller, values] {
      // The listener is detached first, so it hears nothing of the poller's own end.
      values->cancel();
      poller->dispose();
    });
  });
}

Stream<PresenceMap> ApiPeopleRepository::watchPresence(QStringList ids) {
  ids.removeDuplicates();
  ids.removeAll(QString());
  // Tested before hub(), which would otherwise make a new hub after disposal if there had been
  // none. The listener gets one empty map instead.
  if (disposed_) return Stream<PresenceMap>::of({PresenceMap{}});
  return hub()->watch(std::move(ids));
}

}  // namespace talvio
