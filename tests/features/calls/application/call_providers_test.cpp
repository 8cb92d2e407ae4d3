// The name the other side of a call gets, read from a real encrypted store and
// a scripted people service.

#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/people_dao.h"
#include "shared/store/database_opener.h"
#include "shared/store/talvio_database.h"
#include "shared/local_cache/local_cache.h"
#include "core/sync/shared_result.h"
#include "features/calls/application/call_providers.h"
#include "features/people/domain/people_repository.h"
#include "support/in_memory_secure_store.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The backend's people: one answer for every person, counting the questions.
class ScriptedPeople final : public PeopleRepository {
 public:
  QCoro::Task<Result<QList<Person>>> searchPeople(QString) override { co_return Ok(QList<Person>{}); }
  QCoro::Task<Result<PeopleSearchPage>> searchPeoplePage(QString, std::optional<QString>) override {
    co_return Err{AppFailure::network()};
  }
  QCoro::Task<Result<QList<Person>>> getPeople(QStringList) override { co_return Ok(QList<Person>{}); }
  QCoro::Task<Result<Person>> getPerson(QString id) override {
    ++asked;
    if (!name) co_return Err{AppFailure::network()};
    Person person;
    person.id = id;
    person.name = *name;
    co_return Ok(person);
  }
  Stream<Person> watchMe() override { return Stream<Person>::never(); }
  Stream<PresenceMap> watchPresence(QStringList) override { return Stream<PresenceMap>::never(); }

  std::optional<QString> name;
  int asked = 0;
};

class CallPeerNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = resultOf(openTalvioDatabase(dir.path(), keys), std::chrono::seconds(20));
    cache = std::make_shared<LocalCache>(
        SharedResult<std::shared_ptr<TalvioDatabase>>::ready(db),
        []() -> QCoro::Task<std::optional<PersonRef>> { co_return std::nullopt; }, Clock::current());
  }
  void TearDown() override { resultOf(db->close(), std::chrono::seconds(20)); }

  void storePerson(const QString& id, const QString& name) {
    Person person;
    person.id = id;
    person.name = name;
    resultOf(db->peopleDao().upsertPeople({person}, QDateTime::currentDateTimeUtc()));
  }
  void storeChat(const QString& id, ChatKind kind) {
    Chat chat;
    chat.id = id;
    chat.kind = std::move(kind);
    chat.updatedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
    resultOf(db->chatsDao().upsertChat(chat));
  }
  std::optional<QString> nameOf(const QString& personId, const QString& chatId) {
    return resultOf(callPeerName(cache, people, personId, chatId));
  }

  QTemporaryDir dir;
  std::shared_ptr<InMemorySecureStore> keys = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<TalvioDatabase> db;
  std::shared_ptr<LocalCache> cache;
  std::shared_ptr<ScriptedPeople> people = std::make_shared<ScriptedPeople>();
};

TEST_F(CallPeerNameTest, TheCachesAnswerFirstAndTheBackendOnlyWhenTheyCannot) {
  // A cached person with a name: no question to the backend.
  storePerson(QStringLiteral("user-anna"), QStringLiteral("Anna Keller"));
  people->name = QStringLiteral("From the server");
  EXPECT_EQ(nameOf(QStringLiteral("user-anna"), QStringLiteral("chat-anna")), QStringLiteral("Anna Keller"));

  // A cached name of blanks gives way to the direct chat's peer name, still without asking.
  storePerson(QStringLiteral("user-bruno"), QStringLiteral("   "));
  storeChat(QStringLiteral("chat-bruno"), DirectChatKind{QStringLiteral("user-bruno"), QStringLiteral("Bruno"), {}});
  EXPECT_EQ(nameOf(QStringLiteral("user-bruno"), QStringLiteral("chat-bruno")), QStringLiteral("Bruno"));
  EXPECT_EQ(people->asked, 0);

  // Someone the cache does not know, in a group: the backend's name wins, and
  // when the backend fails the group's title stands in.
  storeChat(QStringLiteral("chat-design"), GroupChatKind{QStringLiteral("Design"), 0, GroupRole::member, std::nullopt, true, false});
  EXPECT_EQ(nameOf(QStringLiteral("user-cleo"), QStringLiteral("chat-design")), QStringLiteral("From the server"));
  people->name.reset();
  EXPECT_EQ(nameOf(QStringLiteral("user-cleo"), QStringLiteral("chat-design")), QStringLiteral("Design"));
  // A blank server name counts as none too.
  people->name = QStringLiteral(" ");
  EXPECT_EQ(nameOf(QStringLiteral("user-cleo"), QStringLiteral("chat-design")), QStringLiteral("Design"));

  // Unknown everywhere, for a chat that is not stored: no name.
  people->name.reset();
  EXPECT_EQ(nameOf(QStringLiteral("user-dana"), QStringLiteral("chat-nowhere")), std::nullopt);
  EXPECT_EQ(people->asked, 4);
}

TEST_F(CallPeerNameTest, AStoreThatCannotBeReadLeavesTheNameToTheBackend) {
  LogCapture log;
  auto broken = std::make_shared<LocalCache>(
      SharedResult<std::shared_ptr<TalvioDatabase>>::of(
          []() -> QCoro::Task<std::shared_ptr<TalvioDatabase>> {
            throw std::runtime_error("no store");
            co_return std::shared_ptr<TalvioDatabase>();
          }()),
      []() -> QCoro::Task<std::optional<PersonRef>> { co_return std::nullopt; }, Clock::current());
  people->name = QStringLiteral("Anna Keller");
  EXPECT_EQ(resultOf(callPeerName(broken, people, QStringLiteral("user-anna"), QStringLiteral("chat-anna"))),
            QStringLiteral("Anna Keller"));
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.calls"), 800, QStringLiteral("no cached name for a call: ")));
}

}  // namespace
}  // namespace talvio
