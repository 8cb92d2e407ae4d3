/*
 * Runs the people repositories against the dev backend and a real local store. A test seeds one or
 * both, may script failing answers, then waits on a lookup, search or stream and checks the answer
 * together with the requests the server recorded. ApiPeopleRepository asks the backend, and
 * CachedPeopleRepository wraps it and draws on the store. Request counts are part of what is
 * checked, so the record is cleared, or filtered by path, before it is judged. Streams run on the
 * fixture's clock, which has to be flushed before a first value is expected.
 */
#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/group_members_dao.h"
#include "shared/store/daos/people_dao.h"
#include "features/people/data/cached_people_repository.h"
#include "features/people/people_backend.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using nlohmann::json;

// Keeps order and duplicates, so comparing the result checks both as well as membership.
QStringList idsOf(const QList<Person>& people) {
  QStringList ids;
  for (const Person& person : people) ids.append(person.id);
  return ids;
}

class PeopleRepositoryTest : public peopletest::PeopleBackendTest {
 protected:
  // The peer of a stored direct chat counts as a known person, which is what local search looks
  // through. The chat id derives from the peer, as in c-user-zed, so two peers never share a chat.
  void storeDirectChat(const QString& peerId, const QString& name) {
    Chat chat;
    chat.id = QStringLiteral("c-") + peerId;
    chat.kind = DirectChatKind{peerId, name, std::nullopt};
    chat.updatedAt = QDateTime::currentDateTimeUtc();
    resultOf(db->chatsDao().upsertChat(chat));
  }
};

TEST(PeopleApiPaths, PutsTheIdInOneSegment) {
  // Left unescaped, the slash would start a new path segment and the question mark would start the
  // query.
  EXPECT_EQ(PeopleApiPaths::user(QStringLiteral("a/b?c")), QStringLiteral("/api/v1/mobile/users/a%2Fb%3Fc"));
}

TEST_F(PeopleRepositoryTest, LooksPeopleUpAndNeverSendsAnEmptyId) {
  auto repository = people();
  const Result<Person> anna = wait(repository->getPerson(QStringLiteral("user-anna")));
  ASSERT_TRUE(anna.ok()) << anna.toString().toStdString();
  EXPECT_EQ(anna.ok()->value.name, QStringLiteral("Anna Keller"));
  EXPECT_EQ(anna.ok()->value.jobTitle, QStringLiteral("Engineering manager"));
  // A lookup also reports the person's blocked flag through noteBlockedByMe, once for this one
  // person.
  EXPECT_EQ(notes, (QList<std::pair<QString, bool>>{{"user-anna", false}}));

  EXPECT_EQ(wait(repository->getPerson(QStringLiteral("nobody"))), Result<Person>(Err{AppFailure::notFound()}));
  // Clears what the first two lookups sent, so the check for no requests covers the empty id
  // alone.
  server().control("POST", "/control/requests/clear");
  EXPECT_EQ(wait(repository->getPerson(QString())), Result<Person>(Err{AppFailure::notFound()}));
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(PeopleRepositoryTest, SearchesShortQueriesLocallyAndLongOnesOnTheBackend) {
  storeDirectChat(QStringLiteral("user-zed"), QStringLiteral("Zed Known"));
  // The signed-in user is stored as a peer on purpose: the empty query below would list this id if
  // it were not filtered out.
  storeDirectChat(QStringLiteral("user-demo"), QStringLiteral("Me"));
  // The name and phone come from this row; the group membership stored below carries only the id,
  // role and time.
  resultOf(db->peopleDao().upsertPeople(
      {Person{"user-local", "Bopha Local", "+855 98 765 432", "", std::nullopt, AccountStatus::active}},
      QDateTime::currentDateTimeUtc()));
  Chat group;
  group.id = QStringLiteral("g1");
  GroupChatKind kind;
  kind.title = QStringLiteral("G");
  group.kind = kind;
  group.updatedAt = QDateTime::currentDateTimeUtc();
  resultOf(db->chatsDao().upsertChat(group));
  resultOf(db->groupMembersDao().replaceMembers(
      QStringLiteral("g1"), {GroupMember{"user-local", GroupRole::member, QDateTime::currentDateTimeUtc()}},
      QDateTime::currentDateTimeUtc()));
  auto repository = people();

  // One character, with or without an at sign: the known people, nothing sent.
  for (const QString& query : {QStringLiteral("z"), QStringLiteral("@ z")}) {
    const auto local = wait(repository->searchPeople(query));
    ASSERT_TRUE(local.ok());
    EXPECT_EQ(idsOf(local.ok()->value), QStringList{"user-zed"}) << query.toStdString();
  }
  const auto everyone = wait(repository->searchPeople(QString()));
  EXPECT_EQ(idsOf(everyone.ok()->value), (QStringList{"user-local", "user-zed"}));
  // Covers all the searches so far: two with one character and one empty.
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/mobile/users/search")), 0);

  // Sent without the at sign; sorted by name; never the signed-in user.
  const auto found = wait(repository->searchPeople(QStringLiteral("@an")));
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE(idsOf(found.ok()->value).contains(QStringLiteral("user-demo")));
  QStringList names;
  // Lowercased because plain QString order puts every capital A to Z before the small letters,
  // which would make a case-blind sort look wrong.
  for (const Person& p : found.ok()->value) names.append(p.name.toLower());
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
  const json sent = server().requests(QStringLiteral("GET"), QStringLiteral("/api/v1/mobile/users/search")).back();
  EXPECT_EQ(sent["query"]["q"], "an");
  EXPECT_EQ(sent["query"]["limit"], "50");

  // National digits find a known person the backend does not know.
  const auto byPhone = wait(repository->searchPeople(QStringLiteral("098765")));
  ASSERT_TRUE(byPhone.ok());
  // Blanks drop out and a leading 0 takes the place of +855, so +855 98 765 432 also reads as
  // 098765432, which contains 098765.
  EXPECT_EQ(idsOf(byPhone.ok()->value), QStringList{"user-local"});

  // The paged search keeps the backend's order and cursor.
  addPeople(json::array({{{"id", "p1"}, {"firstName", "Pagey"}, {"lastName", "Zulu"}},
                         {{"id", "p0"}, {"firstName", "Pagey"}, {"lastName", "Alpha"}}}));
  const auto page = wait(repository->searchPeoplePage(QStringLiteral("pagey"), std::nullopt));
  ASSERT_TRUE(page.ok());
  // The two were added as p1, then p0, so this order is not simply the order of insertion.
  EXPECT_EQ(idsOf(page.ok()->value.people), (QStringList{"p0", "p1"}));
  EXPECT_FALSE(page.ok()->value.nextCursor);
}

TEST_F(PeopleRepositoryTest, LargeLookupsGoInBatchesAndAnswerEveryoneStoredOrFound) {
  json users = json::array();
  QStringList ids;
  for (int i = 0; i < 201; ++i) {
    // Padded to three digits, as in member-007, so text order and number order agree.
    const QString id = QStringLiteral("member-%1").arg(i, 3, 10, QLatin1Char('0'));
    ids.append(id);
    users.push_back({{"id", id.toStdString()}, {"firstName", "Member"}, {"lastName", std::to_string(i)}});
  }
  addPeople(users);
  auto remote = people();
  // The plain repository refuses 201 ids outright instead of splitting them. The cached one below
  // is given even more ids and succeeds, because the stored ones are taken off first.
  EXPECT_EQ(wait(remote->getPeople(ids)),
            Result<QList<Person>>(Err{AppFailure::validation(QStringLiteral("ids"), QStringLiteral("too_many"))}));

  // Ten of them are stored already: those are not asked for again.
  QList<Person> stored;
  for (int i = 0; i < 10; ++i) stored.append(Person{ids[i], "Stored", "", "", std::nullopt, AccountStatus::active});
  resultOf(db->peopleDao().upsertPeople(stored, QDateTime::currentDateTimeUtc()));
  CachedPeopleRepository cached(remote, cache);
  server().control("POST", "/control/requests/clear");
  // 202 ids go in: 201 members and one unknown. Ten are stored, which leaves 192 to ask for.
  const auto all = wait(cached.getPeople(ids + QStringList{"nobody"}));
  ASSERT_TRUE(all.ok()) << all.toString().toStdString();
  // The answer follows the order of the ids asked for, with stored and fetched people mixed, and
  // the unknown id is left out without failing the call.
  EXPECT_EQ(idsOf(all.ok()->value), ids);
  // The backend has this person as "Member 0", so the name shows that the stored row was used.
  EXPECT_EQ(all.ok()->value[0].name, QStringLiteral("Stored"));
  EXPECT_EQ(all.ok()->value[200].name, QStringLiteral("Member 200"));
  // The 192 ids not stored (one of them unknown) go out in one request.
  const json asked = server().requests(QStringLiteral("GET"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["path"], "/api/v1/mobile/users");
  EXPECT_EQ(QString::fromStdString(asked[0]["query"]["ids"].get<std::string>()).split(',').size(), 192);
  // Fetched people are written back to the store: the 10 from before plus 191 found make 201.
  EXPECT_EQ(resultOf(db->peopleDao().people(QSet<QString>(ids.begin(), ids.end()))).size(), 201);
}

TEST_F(PeopleRepositoryTest, ABackendWithoutTheBatchLookupIsAskedOncePerIdFromThenOn) {
  // This 404 is for the collection path itself, so it means that the route is missing, not that a
  // person is.
  ScriptedAnswer missing;
  missing.path = QStringLiteral("/api/v1/mobile/users");
  missing.status = 404;
  missing.body = json{{"error", {{"code", "NOT_FOUND"}, {"message", "Cannot GET"}}}};
  server().script(missing);
  auto repository = people();
  const QStringList ids{"user-anna", "nobody", "user-bruno"};
  // The first round meets the 404 and falls back within the same call. The second goes straight to
  // single lookups, so over both rounds the batch path is asked once and each id twice.
  for (int round = 0; round < 2; ++round) {
    const auto found = wait(repository->getPeople(ids));
    ASSERT_TRUE(found.ok()) << found.toString().toStdString();
    EXPECT_EQ(idsOf(found.ok()->value), (QStringList{"user-anna", "user-bruno"}));
  }
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/mobile/users")), 1);
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/mobile/users/user-anna")), 2);
  // A not-found answer is not remembered: the unknown id is asked for again in the second round.
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/mobile/users/nobody")), 2);
}

TEST_F(PeopleRepositoryTest, PresenceOfManyPeopleIsPolledInBatchesAndReportsTheirBlockedFlags) {
  json users = json::array();
  QStringList ids;
  for (int i = 0; i < 450; ++i) {
    const QString id = QStringLiteral("peer-%1").arg(i);
    ids.append(id);
    // Even numbers are online and odd ones offline, so peer-0 and peer-1 show that flags stay with
    // their own ids.
    users.push_back({{"id", id.toStdString()}, {"firstName", "Peer"}, {"isOnline", i % 2 == 0}});
  }
  addPeople(users);
  auto repository = people();
  QList<PresenceMap> seen;
  auto sub = repository->watchPresence(ids).listen([&](const PresenceMap& m) { seen.append(m); });
  clock.flush();
  ASSERT_TRUE(processEventsUntil([&] { return !seen.isEmpty(); }, 10s));
  EXPECT_EQ(seen.last().size(), 450);
  EXPECT_TRUE(seen.last().value("peer-0").isOnline);
  EXPECT_FALSE(seen.last().value("peer-1").isOnline);
  // 450 ids go out as 200, 200 and 50.
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/mobile/users")), 3);
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/mobile/users/peer-0")), 0);
  // One blocked flag is reported per person, although only three requests were made.
  EXPECT_EQ(notes.size(), 450);
}

TEST_F(PeopleRepositoryTest, OfflineLookupsFallBackToTheStoreButNotFoundDoesNot) {
  auto remote = people();
  CachedPeopleRepository cached(remote, cache);
  // This successful lookup leaves user-bruno in the store, which the fallback below relies on.
  ASSERT_TRUE(wait(cached.getPerson(QStringLiteral("user-bruno"))).ok());

  ScriptedAnswer drop;
  drop.path = QStringLiteral("/api/v1/mobile/users/user-bruno");
  drop.drop = true;
  drop.times = 5;
  server().script(drop);
  // Only the path changes; the second script drops requests in the same way.
  drop.path = QStringLiteral("/api/v1/mobile/users/user-eva");
  server().script(drop);
  const auto bruno = wait(cached.getPerson(QStringLiteral("user-bruno")));
  ASSERT_TRUE(bruno.ok()) << bruno.toString().toStdString();
  EXPECT_EQ(bruno.ok()->value.name, QStringLiteral("Bruno Silva"));
  // user-eva was never looked up, so there is no stored copy and the network failure comes
  // through.
  const auto eva = wait(cached.getPerson(QStringLiteral("user-eva")));
  ASSERT_TRUE(eva.err());
  EXPECT_TRUE(eva.err()->failure.is<AppFailureNetwork>());

  resultOf(db->peopleDao().upsertPeople({Person{"ghost", "Ghost", "", "", std::nullopt, AccountStatus::active}},
                                        QDateTime::currentDateTimeUtc()));
  // Here the backend did answer, and its not found outranks the stored row. Falling back would
  // keep showing a person who no longer exists there.
  EXPECT_EQ(wait(cached.getPerson(QStringLiteral("ghost"))), Result<Person>(Err{AppFailure::notFound()}));
}

TEST_F(PeopleRepositoryTest, TheOwnRecordComesFromTheStoreBeforeTheBackendAnswers) {
  resultOf(db->peopleDao().upsertPeople(
      {Person{"user-demo", "Stored Me", "", "", std::nullopt, AccountStatus::active}}, QDateTime::currentDateTimeUtc()));
  ScriptedAnswer drop;
  drop.path = PeopleApiPaths::me;
  drop.drop = true;
  drop.times = 4;
  server().script(drop);
  // The function supplies the signed-in user's id, under which the stored record is found while
  // the backend is still silent.
  CachedPeopleRepository cached(people(), cache,
                                []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("user-demo"); });
  QList<Person> seen;
  auto sub = cached.watchMe().listen([&](const Person& person) { seen.append(person); });
  clock.flush();
  ASSERT_EVENTUALLY(!seen.isEmpty());
  EXPECT_EQ(seen.first().name, QStringLiteral("Stored Me"));

  // Once the backend answers, its record follows.
  for (int i = 0; i < 20 && seen.size() < 2; ++i) {
    clock.advance(ApiPeopleRepository::meInterval);
    processEventsUntil([&] { return seen.size() >= 2; }, 500ms);
  }
  ASSERT_EVENTUALLY(seen.size() >= 2);
  EXPECT_NE(seen.last().name, QStringLiteral("Stored Me"));
}

TEST_F(PeopleRepositoryTest, PresenceFollowsPollsAndRealtimeEventsWithoutGoingStale) {
  auto repository = people();
  QList<PresenceMap> seen;
  auto sub =
      repository->watchPresence({QStringLiteral("user-bruno")}).listen([&](const PresenceMap& m) { seen.append(m); });
  clock.flush();
  ASSERT_TRUE(processEventsUntil([&] { return !seen.isEmpty(); }, 10s));
  EXPECT_FALSE(seen.last().value("user-bruno").isOnline);
  EXPECT_TRUE(seen.last().value("user-bruno").lastSeenAt.has_value());

  // The user comes online; a later poll agrees and the dot stays on.
  server().control("POST", "/control/presence", {{"userId", "user-bruno"}, {"isOnline", true}, {"emit", false}});
  clock.advance(PresenceHub::interval);
  ASSERT_TRUE(processEventsUntil([&] { return seen.last().value("user-bruno").isOnline; }, 10s));
  // An online user has no last-seen time, so the one shown while offline has to go.
  EXPECT_FALSE(seen.last().value("user-bruno").lastSeenAt.has_value());
}

}  // namespace
}  // namespace talvio
