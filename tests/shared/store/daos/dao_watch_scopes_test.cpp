// Watches of one chat or one row re-run only for committed changes inside
// their scope, and name the rows that changed.
#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/group_members_dao.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/pins_dao.h"
#include "shared/store/daos/sync_cursors_dao.h"
#include "shared/store/store_fixture.h"
#include "support/eventually.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Times are offsets from one fixed instant, so the order of rows depends on the offsets given and
// not on the clock.
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
const QString kA = QStringLiteral("A");
const QString kB = QStringLiteral("B");

// Sets no server id and no seq, so the client id is what tells these messages apart.
Message message(const QString& clientId, const QString& chatId, qint64 offsetMs,
                const QString& text = QStringLiteral("hi")) {
  Message m;
  m.clientId = clientId;
  m.chatId = chatId;
  m.senderId = QStringLiteral("u1");
  m.sentAt = kBase.addMSecs(offsetMs);
  m.status = MessageStatus::sent;
  m.content = TextContent{text};
  return m;
}

Chat chat(const QString& id, qint64 updatedOffsetMs = 0) {
  GroupChatKind kind;
  kind.title = QStringLiteral("Group ") + id;
  Chat c;
  c.kind = kind;
  c.id = id;
  c.updatedAt = kBase.addMSecs(updatedOffsetMs);
  return c;
}

// Keeps the order of the list, so a comparison checks the sorting as well as the members.
QStringList ids(const QList<Message>& messages) {
  QStringList result;
  for (const Message& m : messages) result.append(m.clientId);
  return result;
}

class DaoWatchScopesTest : public StoreTest {
 protected:
  void SetUp() override { db_ = openReady(); }
  // Compared with an earlier reading, so only the difference matters. It shows a query that ran
  // again even where no listener was called.
  std::uint64_t runs() const { return db_->executor().watchRuns(); }
  std::shared_ptr<TalvioDatabase> db_;
};

// Opens five watches on chat A, then writes to B, rolls back a write to A, and commits writes to
// A. Counting runs is stricter than counting emissions, since a needless run could end without an
// emission.
TEST_F(DaoWatchScopesTest, WatchesOfChatAStaySilentWhileChatBChangesAndWakeOncePerCommitOfA) {
  QList<QList<Message>> thread;
  int others = 0;
  // Declared after thread and others, so the subscriptions are destroyed before the variables
  // their listeners write to.
  std::vector<Subscription> subs;
  subs.push_back(
      db_->messagesDao().watchMessagesForChat(kA).listen([&](const QList<Message>& m) { thread.append(m); }));
  subs.push_back(db_->messagesDao().watchByClientId(QStringLiteral("a1")).listen([&](const auto&) { ++others; }));
  subs.push_back(db_->chatsDao().watchChat(kA).listen([&](const auto&) { ++others; }));
  subs.push_back(db_->groupMembersDao().watchMembers(kA).listen([&](const auto&) { ++others; }));
  subs.push_back(db_->pinsDao().watchPins(kA).listen([&](const auto&) { ++others; }));
  // Each watch answers once on opening, even with no rows: one thread result and four from the
  // other watches. The run count is read only after that, so the first runs are not taken for
  // wake-ups.
  ASSERT_EVENTUALLY(thread.size() == 1 && others == 4);
  const std::uint64_t opened = runs();

  // Every kind of write for chat B, each its own commit.
  for (int i = 0; i < 3; ++i) {
    resultOf(db_->messagesDao().upsertMessages({message(QStringLiteral("b%1").arg(i), kB, i)}));
  }
  resultOf(db_->chatsDao().upsertChat(chat(kB)));
  resultOf(db_->groupMembersDao().replaceMembers(kB, {}, kBase));
  resultOf(db_->pinsDao().replacePins(kB, {}, kBase));
  resultOf(db_->messagesDao().deleteForChats({kB}));
  EXPECT_EQ(runs(), opened);

  // A transaction for chat A that rolls back wakes nothing.
  EXPECT_THROW(resultOf(db_->executor().transaction([](SqlConnection& c) {
                 MessagesDao::upsertMessagesIn(c, {message(QStringLiteral("a9"), QStringLiteral("A"), 9)});
                 throw std::runtime_error("cancelled");
               })),
               std::runtime_error);
  EXPECT_EQ(runs(), opened);

  // Three messages of A in one transaction: one run of the thread, one of the a1 row.
  resultOf(
      db_->messagesDao().upsertMessages({message(QStringLiteral("a1"), kA, 1), message(QStringLiteral("a2"), kA, 2),
                                         message(QStringLiteral("a3"), kA, 3)}));
  // The thread and the a1 row make two runs, although three rows were written. The chat, member
  // and pin watches read other data and stay still.
  EXPECT_EQ(runs(), opened + 2);
  ASSERT_EVENTUALLY(thread.size() == 2);
  // Newest first: the offsets are 3, 2 and 1.
  EXPECT_EQ(ids(thread.last()), (QStringList{QStringLiteral("a3"), QStringLiteral("a2"), QStringLiteral("a1")}));

  // Each per-chat table of A wakes its own watch only.
  resultOf(db_->chatsDao().upsertChat(chat(kA)));
  EXPECT_EQ(runs(), opened + 3);
  // Replacing no members with no members still counts as a change: the run count goes up by one,
  // and the last check needs an emission for it too.
  resultOf(db_->groupMembersDao().replaceMembers(kA, {}, kBase));
  EXPECT_EQ(runs(), opened + 4);
  resultOf(db_->pinsDao().replacePins(kA, {}, kBase));
  EXPECT_EQ(runs(), opened + 5);
  // Four first answers, then one more each from the a1 row, the chat, the members and the pins.
  ASSERT_EVENTUALLY(others == 4 + 4);
}

TEST_F(DaoWatchScopesTest, ThreadWatchNamesTheMessagesThatChanged) {
  QList<Watched<QList<Message>>> seen;
  // Each emission carries the list together with the changes that led to it; the first one is
  // marked initial and has no changes.
  Subscription sub = db_->messagesDao().watchMessagesForChatWithChanges(kA).listen(
      [&](const Watched<QList<Message>>& watched) { seen.append(watched); });
  ASSERT_EVENTUALLY(seen.size() == 1);
  EXPECT_TRUE(seen[0].initial);
  EXPECT_TRUE(seen[0].changes.isEmpty());

  const QString table = QStringLiteral("cached_messages");
  // Call it once after each commit. It waits for one emission more than those seen so far and
  // returns the changes by value, so they stay usable when seen grows.
  auto next = [&] {
    const qsizetype before = seen.size();
    EXPECT_EVENTUALLY(seen.size() == before + 1);
    EXPECT_FALSE(seen.last().initial);
    return seen.last().changes;
  };

  resultOf(
      db_->messagesDao().upsertMessages({message(QStringLiteral("a1"), kA, 1), message(QStringLiteral("a2"), kA, 2),
                                         message(QStringLiteral("b1"), kB, 3)}));
  ChangeSet changes = next();
  // Rows are named by client id. b1 was written in the same commit but belongs to chat B, so it is
  // left out.
  EXPECT_EQ(changes.inserted(table), (QSet<QString>{QStringLiteral("a1"), QStringLiteral("a2")}));
  EXPECT_TRUE(changes.updated(table).isEmpty());

  resultOf(db_->messagesDao().upsertMessages({message(QStringLiteral("a1"), kA, 1, QStringLiteral("edited"))}));
  changes = next();
  EXPECT_EQ(changes.updated(table), QSet<QString>{QStringLiteral("a1")});
  EXPECT_TRUE(changes.inserted(table).isEmpty());

  // A page from the server: a2 gone, a3 new, a1 rewritten, all in one commit.
  resultOf(db_->messagesDao().applyRemotePage(
      kA, {message(QStringLiteral("a1"), kA, 1, QStringLiteral("edited")), message(QStringLiteral("a3"), kA, 3)}));
  changes = next();
  EXPECT_EQ(changes.removed(table), QSet<QString>{QStringLiteral("a2")});
  EXPECT_EQ(changes.inserted(table), QSet<QString>{QStringLiteral("a3")});
  // The page brings a1 with the text it already had, and it is still reported as updated.
  EXPECT_EQ(changes.updated(table), QSet<QString>{QStringLiteral("a1")});
  // The list in the same emission already shows the state after the commit, so value and changes
  // can be used together.
  EXPECT_EQ(ids(seen.last().value), (QStringList{QStringLiteral("a3"), QStringLiteral("a1")}));
}

TEST_F(DaoWatchScopesTest, ReplacingTheChatListReportsUpdatesNotDeletesAndInserts) {
  // Stored before the watch opens, so x and y belong to the first emission and the second holds
  // only what the replacement changed.
  resultOf(db_->chatsDao().replaceAll({chat(QStringLiteral("x"), 1), chat(QStringLiteral("y"), 2)}));
  QList<Watched<QList<Chat>>> seen;
  Subscription sub = db_->chatsDao().watchChatsWithChanges().listen(
      [&](const Watched<QList<Chat>>& watched) { seen.append(watched); });
  ASSERT_EVENTUALLY(seen.size() == 1);

  resultOf(db_->chatsDao().replaceAll({chat(QStringLiteral("y"), 5), chat(QStringLiteral("z"), 3)}));
  // The whole replacement arrives as one emission, with no moment at which the list is empty.
  ASSERT_EVENTUALLY(seen.size() == 2);
  const QString table = QStringLiteral("cached_chats");
  const ChangeSet& changes = seen[1].changes;
  EXPECT_EQ(changes.removed(table), QSet<QString>{QStringLiteral("x")});
  // y is in both lists and only its time moves from 2 to 5. A replacement done as delete and
  // insert would name it under removed and inserted instead.
  EXPECT_EQ(changes.updated(table), QSet<QString>{QStringLiteral("y")});
  EXPECT_EQ(changes.inserted(table), QSet<QString>{QStringLiteral("z")});
}

}  // namespace
}  // namespace talvio
