/*
 * Checks blocking from the JSON of one entry up to the providers that report who is blocked. Two
 * plain tests feed hand-made JSON to the mapping and the list reading. The fixture then signs in
 * to a test backend and puts one ApiBlockRepository under a provider container, so a change runs
 * from the block actions through the repository to the server and is read back from the providers.
 * Reads made before a task is waited for show the local change alone; reads after it show what the
 * answer did to it.
 */
#include "core/utils/json/json_errors.h"
#include "features/account_backend.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/blocking/data/api_block_repository.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using nlohmann::json;

const char* kStamp = "2024-05-01T10:00:00Z";

// Sets the id and the time itself, so a case gives just the fields it is about. Calling it with {}
// also works: that makes a null json, which operator[] with a key turns into an object.
BlockedUserDto entry(json fields) {
  fields["id"] = "u1";
  fields["blockedAt"] = kStamp;
  return BlockedUserDto::fromJson(fields);
}

TEST(BlockedPersonMapping, NamesComeFromTheEntryThenTheUsernameThenThePersonKnown) {
  const Person known{"u1", "  Known Name ", "", "Lead", QStringLiteral("https://k/a.png"), AccountStatus::active};
  struct Case {
    json fields;
    std::optional<Person> known;
    QString name;
  };
  // The rows go down the order of preference. A padded "  Sok " is trimmed to "Sok"; with both
  // names blank, the username " dara " beats the known person; with nothing usable the name is
  // empty, or the known person's trimmed "Known Name" if there is one.
  const Case cases[] = {
      {{{"firstName", "  Sok "}}, std::nullopt, "Sok"},
      {{{"firstName", " "}, {"lastName", ""}, {"username", " dara "}}, known, "dara"},
      {{{"firstName", ""}}, std::nullopt, ""},
      {{{"firstName", ""}}, known, "Known Name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiBlockRepository::blockedPersonOf(entry(c.fields), c.known).name, c.name) << c.fields.dump();
  }
  // A thumbnail URL of one space counts as missing, so the avatar comes from the known person, as
  // the job title does.
  const BlockedPerson withKnown = ApiBlockRepository::blockedPersonOf(entry({{"avatarThumbUrl", " "}}), known);
  EXPECT_EQ(withKnown.jobTitle, QStringLiteral("Lead"));
  EXPECT_EQ(withKnown.avatarUrl, QStringLiteral("https://k/a.png"));
  EXPECT_EQ(withKnown.blockedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
  EXPECT_EQ(withKnown.toString(), QStringLiteral("BlockedPerson(u1)"));
  EXPECT_FALSE(ApiBlockRepository::blockedPersonOf(entry({}), std::nullopt).jobTitle);
}

TEST(BlockedListReading, AcceptsBothEnvelopesAndRefusesAnythingElse) {
  EXPECT_TRUE(readBlockedList(json::array()).isEmpty());
  EXPECT_TRUE(readBlockedList(json{{"data", json::array()}}).isEmpty());
  // An object is accepted for its "data" key, so a list under another key is a format error, as is
  // an element that is not an object. An entry that is an object but lacks its other fields fails
  // as a field error instead.
  EXPECT_THROW(readBlockedList(json{{"items", json::array()}}), JsonFormatError);
  EXPECT_THROW(readBlockedList(json::array({"u1"})), JsonFormatError);
  EXPECT_THROW(readBlockedList(json::array({{{"id", "u1"}}})), JsonFieldError);
}

class BlockingTest : public accounttest::AccountBackendTest {
 protected:
  // Signing in comes before the repository is built. The lookup given to the repository ignores
  // the ids it is asked for and knows one person, "Anna K", a name that differs from the backend's
  // "Anna Keller" so that a test can tell the two sources apart.
  void SetUp() override {
    AccountBackendTest::SetUp();
    signIn();
    repository = std::make_shared<ApiBlockRepository>(
        api, monitor, foreground,
        [](QStringList) -> QCoro::Task<QHash<QString, Person>> {
          co_return QHash<QString, Person>{
              {"user-anna", Person{"user-anna", "Anna K", "", "Lead", std::nullopt, AccountStatus::active}}};
        },
        nullptr, &clock);
    // The container gets the very instance held by the fixture, so a test can call the repository
    // directly and see the effect through the providers.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{blockRepositoryProvider.overrideWithValue(std::shared_ptr<BlockRepository>(repository))});
  }

  // The container goes first because its providers use the repository, which is disposed after
  // them. The null check matters because GoogleTest runs TearDown even when SetUp failed before
  // creating it.
  void TearDown() override {
    container.reset();
    if (repository) repository->dispose();
    AccountBackendTest::TearDown();
  }

  std::shared_ptr<BlockActions> actions() { return container->read(blockActionsProvider.notifier()); }

  bool blocked(const QString& userId) { return container->read(isBlockedProvider(userId)); }

  // The condition is constantly false, so events are processed until the time has run out.
  void pump(std::chrono::milliseconds time = 50ms) {
    clock.flush();
    processEventsUntil([] { return false; }, time);
  }

  // Scripts a delayed answer for one method and path. Without a status the body is left unset too;
  // with one, the error body is sent whatever the status, even for a 201.
  void slowly(const QString& method, const QString& path, int delayMs, std::optional<int> status = std::nullopt) {
    ScriptedAnswer answer;
    answer.method = method;
    answer.path = path;
    answer.delayMs = delayMs;
    answer.status = status;
    if (status) answer.body = json{{"code", "ERROR"}, {"message", "refused"}};
    server().script(answer);
  }

  std::shared_ptr<ApiBlockRepository> repository;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(BlockingTest, ABlockCountsAtOnceAndIsUndoneWhenRefused) {
  auto ids = container->listen(blockedUserIdsProvider, [](const QSet<QString>&) {});
  pump();

  slowly("POST", "/api/v1/mobile/users/user-anna/block", 200, 500);
  // The task is kept and not yet waited for, so with 200 ms of delay ahead the next check can be
  // met by the local change alone.
  auto blocking = actions()->block(QStringLiteral("user-anna"));
  EXPECT_TRUE(blocked(QStringLiteral("user-anna")));
  const Result<void> refused = waitForTask(std::move(blocking));
  EXPECT_TRUE(refused.err());
  EXPECT_FALSE(blocked(QStringLiteral("user-anna")));

  // Accepted: the backend list shows Anna first, with what the store knows of her.
  ASSERT_TRUE(waitForTask(actions()->block(QStringLiteral("user-anna"))).ok());
  EXPECT_TRUE(blocked(QStringLiteral("user-anna")));
  // An empty set of pending actions means that the block no longer rests on the local change, so
  // what is read from here on has to come from the list.
  ASSERT_TRUE(processEventsUntil([&] { return container->read(blockActionsProvider).isEmpty(); }, 10s));
  // Shown at once with the stored name, then as the backend's list names her.
  ASSERT_TRUE(processEventsUntil(
      [&] {
        const auto shown = container->read(blockedPeopleProvider);
        return shown.hasValue() && shown.value().size() == 1 && shown.value()[0].name == QStringLiteral("Anna Keller");
      },
      10s));
  const auto people = container->read(blockedPeopleProvider);
  EXPECT_EQ(people.value()[0].jobTitle, QStringLiteral("Lead"));

  // Blocking oneself is a validation failure.
  const Result<void> self = waitForTask(actions()->block(QStringLiteral("user-demo")));
  ASSERT_TRUE(self.err());
  EXPECT_EQ(self.err()->failure, AppFailure::validation(QStringLiteral("userId"), QStringLiteral("self")));
}

TEST_F(BlockingTest, AnUnblockLeavesTheListAtOnceAndComesBackWhenRefused) {
  // Goes past the block actions on purpose: the list starts with Bruno from the backend and no
  // pending change of the actions is mixed in.
  ASSERT_TRUE(waitForTask(repository->block(QStringLiteral("user-bruno"))).ok());
  auto people = container->listen(blockedPeopleProvider, [](const AsyncValue<QList<BlockedPerson>>&) {});
  ASSERT_TRUE(processEventsUntil(
      [&] {
        const auto value = container->read(blockedPeopleProvider);
        return value.hasValue() && value.value().size() == 1;
      },
      10s));

  slowly("DELETE", "/api/v1/mobile/users/user-bruno/block", 200, 500);
  auto unblocking = actions()->unblock(QStringLiteral("user-bruno"));
  EXPECT_TRUE(container->read(blockedPeopleProvider).value().isEmpty());
  EXPECT_TRUE(waitForTask(std::move(unblocking)).err());
  EXPECT_EQ(container->read(blockedPeopleProvider).value().size(), 1);

  ASSERT_TRUE(waitForTask(actions()->unblock(QStringLiteral("user-bruno"))).ok());
  EXPECT_TRUE(container->read(blockedPeopleProvider).value().isEmpty());
  // The list is checked before and after the pending change goes. If the change were dropped while
  // an old list was still held, Bruno would show up again here.
  ASSERT_TRUE(processEventsUntil([&] { return container->read(blockActionsProvider).isEmpty(); }, 10s));
  EXPECT_TRUE(container->read(blockedPeopleProvider).value().isEmpty());
}

TEST_F(BlockingTest, TheLatestChangeOfAUserWinsOverALateAnswer) {
  auto ids = container->listen(blockedUserIdsProvider, [](const QSet<QString>&) {});
  pump();
  // A late answer that the backend never acted on: the unblock after it decides.
  slowly("POST", "/api/v1/mobile/users/user-eva/block", 400, 201);
  auto blocking = actions()->block(QStringLiteral("user-eva"));
  // 100 ms lets the block get under way but stays well short of its 400 ms answer, so the unblock
  // overtakes it.
  pump(100ms);
  auto unblocking = actions()->unblock(QStringLiteral("user-eva"));
  EXPECT_FALSE(blocked(QStringLiteral("user-eva")));
  const Result<void> blockResult = waitForTask(std::move(blocking));
  EXPECT_TRUE(blockResult.ok());
  // The block's late answer changes nothing: the unblock decides.
  EXPECT_FALSE(blocked(QStringLiteral("user-eva")));
  EXPECT_TRUE(waitForTask(std::move(unblocking)).ok());
  ASSERT_TRUE(processEventsUntil([&] { return container->read(blockActionsProvider).isEmpty(); }, 10s));
  EXPECT_FALSE(blocked(QStringLiteral("user-eva")));
}

TEST_F(BlockingTest, ALookupThatAgreesWithTheListDoesNotPollAgain) {
  auto ids = container->listen(blockedUserIdsProvider, [](const QSet<QString>&) {});
  ASSERT_TRUE(processEventsUntil([&] { return container->read(blockedFromBackendProvider).hasValue(); }, 10s));
  const auto before = server().requests(QStringLiteral("GET"), BlockApiPaths::list).size();
  // The loaded list does not hold Anna, so "not blocked" agrees with it and the count of GET
  // requests must stand still for 200 ms. The opposite note below contradicts the list and must
  // cause a new read.
  repository->noteBlockedByMe(QStringLiteral("user-anna"), false);
  pump(200ms);
  EXPECT_EQ(server().requests(QStringLiteral("GET"), BlockApiPaths::list).size(), before);
  repository->noteBlockedByMe(QStringLiteral("user-anna"), true);
  EXPECT_TRUE(processEventsUntil(
      [&] { return server().requests(QStringLiteral("GET"), BlockApiPaths::list).size() > before; }, 10s));
}

TEST_F(BlockingTest, EmptyIdsNeverReachTheBackend) {
  EXPECT_EQ(waitForTask(repository->block(QString())), Result<void>(Err{AppFailure::notFound()}));
  EXPECT_EQ(waitForTask(repository->unblock(QString())), Result<void>(Err{AppFailure::notFound()}));
  // The slash in an id is percent-encoded, so the id stays one segment of the path and cannot
  // point to another route.
  EXPECT_EQ(BlockApiPaths::block(QStringLiteral("a/b")), QStringLiteral("/api/v1/mobile/users/a%2Fb/block"));
  EXPECT_TRUE(server().requests(QStringLiteral("POST")).empty());
}

}  // namespace
}  // namespace talvio
