// The smaller stores: chats, outbox, people, group members and pins.
#include "core/db/daos/chats_dao.h"
#include "core/db/daos/group_members_dao.h"
#include "core/db/daos/outbox_dao.h"
#include "core/db/daos/people_dao.h"
#include "core/db/daos/pins_dao.h"
#include "core/db/store_fixture.h"
#include "core/db/tables/cached_people.h"
#include "support/event_loop.h"

namespace talvio {
namespace {

using namespace std::chrono_literals;

// A whole number of milliseconds, so times stored as milliseconds compare equal when read back.
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);

// A larger offset makes a newer chat, which is what the listing order is tested with.
Chat chat(const QString& id, bool pinned, qint64 updatedOffsetMs) {
  GroupChatKind kind;
  kind.title = QStringLiteral("Group ") + id;
  Chat c;
  c.kind = kind;
  c.id = id;
  c.isPinned = pinned;
  c.updatedAt = kBase.addMSecs(updatedOffsetMs);
  return c;
}

// The defaults are the thin values the merge test relies on: empty phone and job title, no avatar,
// active status. A merge must not let them overwrite fuller stored data.
Person person(const QString& id, const QString& name, const QString& phone = {}, const QString& jobTitle = {},
              std::optional<QString> avatar = {}, AccountStatus status = AccountStatus::active) {
  Person p;
  p.id = id;
  p.name = name;
  p.phone = phone;
  p.jobTitle = jobTitle;
  p.avatarUrl = std::move(avatar);
  p.accountStatus = status;
  return p;
}

// Each message goes to chat c1, so deleting the outbox entries of c1 reaches whatever is still
// queued.
OutgoingMessage outgoing(const QString& clientId, const QString& text) {
  return OutgoingMessage{QStringLiteral("c1"), clientId, TextContent{text}, std::nullopt, {}};
}

class StoreDaosTest : public StoreTest {
 protected:
  void SetUp() override { db_ = openReady(); }
  // Keeps the order the DAO returned, so comparing the ids also checks the sorting.
  QStringList chatIds() {
    QStringList ids;
    for (const Chat& c : resultOf(db_->chatsDao().chats())) ids.append(c.id);
    return ids;
  }
  // Opened anew for each test, because GoogleTest builds a fresh fixture object and calls SetUp
  // each time.
  std::shared_ptr<TalvioDatabase> db_;
};

TEST_F(StoreDaosTest, ChatsAreListedPinnedFirstThenNewestAndReplacedWhole) {
  // Pinned chats lead, newest first: c (20) before b (10). The unpinned follow in the same way: d
  // (60) before a (50). The input order differs from the result, so insertion order alone cannot
  // pass.
  resultOf(db_->chatsDao().replaceAll({chat(QStringLiteral("a"), false, 50), chat(QStringLiteral("b"), true, 10),
                                       chat(QStringLiteral("c"), true, 20), chat(QStringLiteral("d"), false, 60)}));
  EXPECT_EQ(chatIds(),
            (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("a")}));

  // The new list leaves out b, c and d, so they must vanish, while a stays and takes its new
  // pinned flag.
  resultOf(db_->chatsDao().replaceAll({chat(QStringLiteral("a"), true, 5)}));
  EXPECT_EQ(chatIds(), QStringList{QStringLiteral("a")});
  EXPECT_TRUE(resultOf(db_->chatsDao().chat(QStringLiteral("a")))->isPinned);
  resultOf(db_->chatsDao().replaceAll({}));
  EXPECT_TRUE(chatIds().isEmpty());
  // An empty id list is a valid call that reports 0 deleted chats.
  EXPECT_EQ(resultOf(db_->chatsDao().deleteChats({})), 0);
}

TEST_F(StoreDaosTest, WatchChatFollowsItsRow) {
  // Declared before the subscription because the listener writes to it by reference, and locals
  // are destroyed in reverse order.
  QList<bool> present;
  Subscription sub = db_->chatsDao().watchChat(QStringLiteral("a")).listen([&](const std::optional<Chat>& c) {
    present.append(c.has_value());
  });
  // The first value arrives without a write and reports the missing row. Each later write waits
  // for the previous delivery, so the states before, during and after the row's life are seen one
  // by one.
  ASSERT_TRUE(processEventsUntil([&] { return present.size() == 1; }));
  resultOf(db_->chatsDao().upsertChat(chat(QStringLiteral("a"), false, 1)));
  ASSERT_TRUE(processEventsUntil([&] { return present.size() == 2; }));
  resultOf(db_->chatsDao().deleteChats({QStringLiteral("a")}));
  ASSERT_TRUE(processEventsUntil([&] { return present.size() == 3; }));
  EXPECT_EQ(present, (QList<bool>{false, true, false}));
}

TEST_F(StoreDaosTest, OutboxIsFirstInFirstOutAndKeepsItsPlaceOnRewrite) {
  OutboxDao& outbox = db_->outboxDao();
  EXPECT_TRUE(resultOf(outbox.pending()).isEmpty());
  resultOf(outbox.enqueue(outgoing(QStringLiteral("m1"), QStringLiteral("first")), kBase));
  resultOf(outbox.enqueue(outgoing(QStringLiteral("m2"), QStringLiteral("second")), kBase.addSecs(1)));
  // Two failures raise attempts to 2 and the later error replaces the earlier one. The call for an
  // unknown id must not affect m1.
  resultOf(outbox.markFailed(QStringLiteral("m1"), QStringLiteral("offline")));
  resultOf(outbox.markFailed(QStringLiteral("m1"), QStringLiteral("timeout")));
  resultOf(outbox.markFailed(QStringLiteral("unknown"), QStringLiteral("timeout")));
  // Queuing m1 again replaces only its content. It keeps its attempts, last error and creation
  // time, so it stays ahead of m2 although this call passes a time eight seconds after m2's.
  resultOf(outbox.enqueue(outgoing(QStringLiteral("m1"), QStringLiteral("rewritten")), kBase.addSecs(9)));

  const QList<OutboxEntry> head = resultOf(outbox.pending());
  // Two messages are queued, yet pending() hands out just the head.
  ASSERT_EQ(head.size(), 1);
  EXPECT_EQ(head.front().clientId, QStringLiteral("m1"));
  EXPECT_EQ(head.front().attempts, 2);
  EXPECT_EQ(head.front().lastError, QStringLiteral("timeout"));
  EXPECT_EQ(head.front().createdAtMs, kBase.toMSecsSinceEpoch());
  EXPECT_EQ(OutboxEntryMessage::message(head.front()).content,
            MessageContent(TextContent{QStringLiteral("rewritten")}));

  EXPECT_EQ(resultOf(outbox.clientIdsForChats({})), QStringList{});
  EXPECT_EQ(resultOf(outbox.dequeue(QStringLiteral("m1"))), 1);
  EXPECT_EQ(resultOf(outbox.pending()).front().clientId, QStringLiteral("m2"));
  // m1 is already dequeued, so only m2 is left to delete.
  EXPECT_EQ(resultOf(outbox.deleteForChats({QStringLiteral("c1")})), 1);
}

TEST_F(StoreDaosTest, MergingPeopleNeverLetsThinnerDataWin) {
  struct Case {
    const char* name;
    // No value means the table is empty when the merge runs.
    std::optional<Person> stored;
    Person incoming;
    std::optional<Person> expected;
  };
  // Each optional field differs from the defaults of person(), so a merge that lost one would show
  // in the comparison.
  const Person full = person(QStringLiteral("p"), QStringLiteral("Ann"), QStringLiteral("+1555"),
                             QStringLiteral("Chef"), QStringLiteral("https://a/1"), AccountStatus::suspended);
  // A name of two spaces counts as blank and stores nothing. Merging Anna into the full person
  // changes the name alone: phone, job, avatar and the suspended status survive, although the
  // incoming person carries the defaults for them.
  const std::vector<Case> cases{
      {"blank name writes nothing", std::nullopt, person(QStringLiteral("p"), QStringLiteral("  ")), std::nullopt},
      {"new person stored as given", std::nullopt, person(QStringLiteral("p"), QStringLiteral("Ann")),
       person(QStringLiteral("p"), QStringLiteral("Ann"))},
      {"empty phone and job keep the stored", full, person(QStringLiteral("p"), QStringLiteral("Anna")),
       full.withName(QStringLiteral("Anna"))},
      {"new avatar replaces, status stays", full,
       person(QStringLiteral("p"), QStringLiteral("Ann"), {}, {}, QStringLiteral("https://a/2")),
       full.withAvatarUrl(QStringLiteral("https://a/2"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database and the id p, so a leftover row would become the stored person
    // of the next case. WHERE 1 matches all rows but makes SQLite delete them one by one instead
    // of using its truncate shortcut, which bypasses the update hook.
    resultOf(
        db_->executor().run([](SqlConnection& s) { s.execute(QStringLiteral("DELETE FROM cached_people WHERE 1")); }));
    // The stored person is written with upsertPeople, so the merge under test is not also used to
    // set up its own starting point.
    if (c.stored) resultOf(db_->peopleDao().upsertPeople({*c.stored}, kBase));
    resultOf(db_->peopleDao().mergePeople({c.incoming}, kBase.addSecs(60)));
    EXPECT_EQ(resultOf(db_->peopleDao().person(QStringLiteral("p"))), c.expected);
  }
}

TEST_F(StoreDaosTest, MergingTheSameDataAgainKeepsTheCacheTime) {
  const Person ann = person(QStringLiteral("p"), QStringLiteral("Ann"));
  resultOf(db_->peopleDao().mergePeople({ann}, kBase));
  // The second merge comes 60 seconds later and mixes the unchanged p with the new q. The time of
  // p must stay at kBase even though another person in the same batch is written.
  resultOf(db_->peopleDao().mergePeople({ann, person(QStringLiteral("q"), QStringLiteral("Bo"))}, kBase.addSecs(60)));
  const auto cachedAt = resultOf(db_->executor().run([](SqlConnection& s) {
    return CachedPersonRow::read(s.select(QStringLiteral("SELECT * FROM cached_people WHERE id = 'p'")).front())
        .cachedAtMs;
  }));
  EXPECT_EQ(cachedAt, kBase.toMSecsSinceEpoch());
  // An id that is not stored is left out of the result, so two requested ids give one person.
  EXPECT_EQ(resultOf(db_->peopleDao().people({QStringLiteral("q"), QStringLiteral("nobody")})).size(), 1);
}

TEST_F(StoreDaosTest, MemberAndPinListsKnowEmptyFromUnknown) {
  GroupMembersDao& members = db_->groupMembersDao();
  // No value means nothing was ever stored for the group, which differs from a stored empty list.
  EXPECT_EQ(resultOf(members.members(QStringLiteral("g"))), std::nullopt);
  GroupMember first;
  first.userId = QStringLiteral("u2");
  first.joinedAt = kBase;
  // Both members share a join time and u2 comes before u1, so the expected order can only be the
  // one they were given in.
  GroupMember second = first;
  second.userId = QStringLiteral("u1");
  resultOf(members.replaceMembers(QStringLiteral("g"), {first, second}, kBase));
  EXPECT_EQ(resultOf(members.members(QStringLiteral("g"))), (QList<GroupMember>{first, second}));
  resultOf(members.replaceMembers(QStringLiteral("g"), {}, kBase));
  EXPECT_EQ(resultOf(members.members(QStringLiteral("g"))), QList<GroupMember>{});
  // The empty list still counts as one stored entry. Deleting it makes the group unknown again.
  EXPECT_EQ(resultOf(members.deleteForChats({QStringLiteral("g")})), 1);
  EXPECT_EQ(resultOf(members.members(QStringLiteral("g"))), std::nullopt);

  QList<std::optional<QList<PinnedMessage>>> pins;
  Subscription sub =
      db_->pinsDao().watchPins(QStringLiteral("c")).listen([&](const std::optional<QList<PinnedMessage>>& value) {
        pins.append(value);
      });
  ASSERT_TRUE(processEventsUntil([&] { return pins.size() == 1; }));
  // Storing an empty list must still wake the watcher, since the value goes from unknown to known
  // and empty.
  resultOf(db_->pinsDao().replacePins(QStringLiteral("c"), {}, kBase));
  ASSERT_TRUE(processEventsUntil([&] { return pins.size() == 2; }));
  EXPECT_EQ(pins, (QList<std::optional<QList<PinnedMessage>>>{std::nullopt, QList<PinnedMessage>{}}));
}

}  // namespace
}  // namespace talvio
