// The smaller stores: chats, outbox, people, group members and pins.
#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/group_members_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "shared/store/daos/people_dao.h"
#include "shared/store/daos/pins_dao.h"
#include "shared/store/store_fixture.h"
#include "core/db/tables/cached_people.h"
#include "support/event_loop.h"
#include "support/eventually.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// A fixed instant with whole milliseconds, so stored times can be compared exactly as kBase plus a
// known offset.
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);

// The offset counts from kBase, so a larger one means a newer chat. Tests pick pin and offset to
// set the expected place in the list.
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

// The defaults give the thinnest record: empty phone and job title, no avatar, active status. The
// merge tests rely on this to build incoming data that knows less than the stored row.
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

// The chat id is fixed to c1, which is what lets the outbox test clear its remaining message by
// chat.
OutgoingMessage outgoing(const QString& clientId, const QString& text) {
  return OutgoingMessage{QStringLiteral("c1"), clientId, TextContent{text}, std::nullopt, {}};
}

class StoreDaosTest : public StoreTest {
 protected:
  void SetUp() override { db_ = openReady(); }
  // Keeps the order in which chats() returns the rows, so one comparison checks both membership
  // and sorting.
  QStringList chatIds() {
    QStringList ids;
    for (const Chat& c : resultOf(db_->chatsDao().chats())) ids.append(c.id);
    return ids;
  }
  std::shared_ptr<TalvioDatabase> db_;
};

TEST_F(StoreDaosTest, ChatsAreListedPinnedFirstThenNewestAndReplacedWhole) {
  // Pinned c (20) and b (10) come before unpinned d (60) and a (50). A sort by time alone would
  // put d first.
  resultOf(db_->chatsDao().replaceAll({chat(QStringLiteral("a"), false, 50), chat(QStringLiteral("b"), true, 10),
                                       chat(QStringLiteral("c"), true, 20), chat(QStringLiteral("d"), false, 60)}));
  EXPECT_EQ(chatIds(),
            (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("a")}));

  // Chats missing from the new list are removed, and a takes its new pin. An upsert of a alone
  // would leave b, c and d behind.
  resultOf(db_->chatsDao().replaceAll({chat(QStringLiteral("a"), true, 5)}));
  EXPECT_EQ(chatIds(), QStringList{QStringLiteral("a")});
  EXPECT_TRUE(resultOf(db_->chatsDao().chat(QStringLiteral("a")))->isPinned);
  resultOf(db_->chatsDao().replaceAll({}));
  EXPECT_TRUE(chatIds().isEmpty());
  // An empty id list must be accepted and report zero deleted rows.
  EXPECT_EQ(resultOf(db_->chatsDao().deleteChats({})), 0);
}

// What a listener of watchChatsFromTop saw: each read's ids and completeness.
struct ChatReads {
  // Entry i here and entry i of complete describe the same read, because add() appends to both.
  QList<QStringList> ids;
  QList<bool> complete;
  void add(const ChatListRead& read) {
    QStringList list;
    for (const Chat& c : read.chats) list.append(c.id);
    ids.append(list);
    complete.append(read.complete);
  }
};

TEST_F(StoreDaosTest, TheTopOfTheListComesFirstAndIsTheHeadOfTheWholeList) {
  // Ties in pin and time are settled the same way in the page and the whole list.
  resultOf(db_->chatsDao().replaceAll({chat(QStringLiteral("e"), false, 50), chat(QStringLiteral("b"), true, 10),
                                       chat(QStringLiteral("d"), false, 50), chat(QStringLiteral("a"), false, 60),
                                       chat(QStringLiteral("c"), true, 10), chat(QStringLiteral("f"), false, 1)}));
  // Pinned b and c tie at 10 and fall back to id order. Then come a (60), d and e tied at 50, and
  // f (1). Since e was given before d, insertion order cannot produce this result.
  const QStringList whole{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"),
                          QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};
  ASSERT_EQ(chatIds(), whole);

  ChatReads reads;
  // Six chats do not fit a page of four, so the listener gets b, c, a, d marked incomplete, then
  // all six marked complete.
  Subscription sub = db_->chatsDao().watchChatsFromTop(4).listen([&](const ChatListRead& r) { reads.add(r); });
  ASSERT_EVENTUALLY_EQ(reads.ids.size(), 2);
  EXPECT_EQ(reads.ids[0], whole.mid(0, 4));
  EXPECT_EQ(reads.ids[1], whole);
  EXPECT_EQ(reads.complete, (QList<bool>{false, true}));

  // A later listener starts from the last read; listeners share one read per change, as whole lists.
  ChatReads later;
  Subscription second = db_->chatsDao().watchChatsFromTop(4).listen([&](const ChatListRead& r) { later.add(r); });
  // There is no waiting here: the second listener must receive the last read while listen() runs,
  // and it gets the whole list without a page of four first.
  ASSERT_EQ(later.ids, QList<QStringList>{whole});
  // Taken before the deletion, so the later comparison counts just the reads which that change
  // causes. Two listeners with a query each would add two instead of one.
  const std::uint64_t runs = db_->executor().watchRuns();
  resultOf(db_->chatsDao().deleteChats({QStringLiteral("a")}));
  const QStringList left{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                         QStringLiteral("f")};
  // Both listeners must have been served before the run count is compared, or a second read could
  // still be on its way.
  ASSERT_EVENTUALLY(reads.ids.size() == 3 && later.ids.size() == 2);
  EXPECT_EQ(db_->executor().watchRuns(), runs + 1);
  EXPECT_EQ(reads.ids[2], left);
  EXPECT_EQ(later.ids[1], left);
  EXPECT_EQ(reads.complete[2] && later.complete[1], true);

  // The whole-list watch gives whole lists only.
  QList<qsizetype> sizes;
  // Five chats are left, more than the page size used above, so a partial first read would show up
  // here as an extra size of 4.
  Subscription wholeOnly = db_->chatsDao().watchChats().listen([&](const QList<Chat>& c) { sizes.append(c.size()); });
  ASSERT_EVENTUALLY_EQ(sizes, QList<qsizetype>{5});
}

TEST_F(StoreDaosTest, AListNoLongerThanItsFirstPageComesOnceAndComplete) {
  // The page size is 3, so these counts cover an empty list, a page partly filled and a page
  // exactly filled.
  for (const int count : {0, 2, 3}) {
    SCOPED_TRACE(count);
    QList<Chat> chats;
    // The offsets grow with i and none is pinned, so the pinned chat added below has to come first
    // although its offset is 0.
    for (int i = 0; i < count; ++i) chats.append(chat(QStringLiteral("c%1").arg(i), false, i));
    resultOf(db_->chatsDao().replaceAll(chats));
    ChatReads reads;
    // Declared inside the loop, so each round's subscription ends before the next count replaces
    // the list.
    Subscription sub = db_->chatsDao().watchChatsFromTop(3).listen([&](const ChatListRead& r) { reads.add(r); });
    ASSERT_EVENTUALLY(!reads.ids.isEmpty());
    // A full page may have more behind it; a shorter one is the list.
    EXPECT_EQ(reads.complete.front(), count < 3);
    EXPECT_EQ(reads.ids.front().size(), count);
    resultOf(db_->chatsDao().upsertChat(chat(QStringLiteral("new"), true, 0)));
    // With three chats the first page is marked incomplete, so the number of reads before the one
    // holding the new chat is not fixed. Waiting for the last read to reach count + 1 works for
    // every count.
    ASSERT_EVENTUALLY(reads.ids.size() >= 2 && reads.ids.last().size() == count + 1);
    EXPECT_EQ(reads.ids.last().front(), QStringLiteral("new"));
    EXPECT_TRUE(reads.complete.last());
    // The whole read that only repeats a complete page is not delivered again.
    if (count < 3) EXPECT_EQ(reads.ids.size(), 2);
    resultOf(db_->chatsDao().deleteChats({QStringLiteral("new")}));
  }
}

TEST_F(StoreDaosTest, WatchChatFollowsItsRow) {
  QList<bool> present;
  // A watch on a missing row still delivers a first value, nullopt, rather than staying silent
  // until the row appears.
  Subscription sub = db_->chatsDao().watchChat(QStringLiteral("a")).listen([&](const std::optional<Chat>& c) {
    present.append(c.has_value());
  });
  // Each change waits for the previous read to arrive. If insert and delete followed each other at
  // once, one read could cover both and the middle value might be missed.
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
  // Each failure adds one attempt and replaces the error text, so two calls leave 2 and "timeout".
  resultOf(outbox.markFailed(QStringLiteral("m1"), QStringLiteral("offline")));
  resultOf(outbox.markFailed(QStringLiteral("m1"), QStringLiteral("timeout")));
  // Marking an id that is not queued must neither throw nor add an entry.
  resultOf(outbox.markFailed(QStringLiteral("unknown"), QStringLiteral("timeout")));
  // Enqueuing a known client id swaps the content but keeps creation time, attempts and last
  // error. Taking the new time, kBase + 9 s, would move m1 behind m2 at kBase + 1 s.
  resultOf(outbox.enqueue(outgoing(QStringLiteral("m1"), QStringLiteral("rewritten")), kBase.addSecs(9)));

  const QList<OutboxEntry> head = resultOf(outbox.pending());
  // Two messages wait for c1, yet pending() gives just the oldest. The second shows up once m1 is
  // dequeued.
  ASSERT_EQ(head.size(), 1);
  EXPECT_EQ(head.front().clientId, QStringLiteral("m1"));
  EXPECT_EQ(head.front().attempts, 2);
  EXPECT_EQ(head.front().lastError, QStringLiteral("timeout"));
  EXPECT_EQ(head.front().createdAtMs, kBase.toMSecsSinceEpoch());
  EXPECT_EQ(OutboxEntryMessage::message(head.front()).content,
            MessageContent(TextContent{QStringLiteral("rewritten")}));

  // No chats means no ids, even though c1 still has messages queued.
  EXPECT_EQ(resultOf(outbox.clientIdsForChats({})), QStringList{});
  EXPECT_EQ(resultOf(outbox.dequeue(QStringLiteral("m1"))), 1);
  EXPECT_EQ(resultOf(outbox.pending()).front().clientId, QStringLiteral("m2"));
  // The count is 1 because m1 has already been dequeued and m2 is what remains.
  EXPECT_EQ(resultOf(outbox.deleteForChats({QStringLiteral("c1")})), 1);
}

TEST_F(StoreDaosTest, MergingPeopleNeverLetsThinnerDataWin) {
  // In stored, nullopt means the case starts without a row. In expected, it means that the merge
  // must not have created one.
  struct Case {
    const char* name;
    std::optional<Person> stored;
    Person incoming;
    std::optional<Person> expected;
  };
  // Every field differs from the defaults of person(), so a merge that let an empty or default
  // value through would change the result. The suspended status shows that an incoming active one
  // does not overwrite it.
  const Person full = person(QStringLiteral("p"), QStringLiteral("Ann"), QStringLiteral("+1555"),
                             QStringLiteral("Chef"), QStringLiteral("https://a/1"), AccountStatus::suspended);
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
    // The cases share the id p, so a row left by one would become the stored data of the next.
    resultOf(
        db_->executor().run([](SqlConnection& s) { s.execute(QStringLiteral("DELETE FROM cached_people WHERE 1")); }));
    // Seeds the row with upsertPeople, so the merge under test is the only one that touches it.
    if (c.stored) resultOf(db_->peopleDao().upsertPeople({*c.stored}, kBase));
    resultOf(db_->peopleDao().mergePeople({c.incoming}, kBase.addSecs(60)));
    EXPECT_EQ(resultOf(db_->peopleDao().person(QStringLiteral("p"))), c.expected);
  }
}

TEST_F(StoreDaosTest, MergingTheSameDataAgainKeepsTheCacheTime) {
  const Person ann = person(QStringLiteral("p"), QStringLiteral("Ann"));
  resultOf(db_->peopleDao().mergePeople({ann}, kBase));
  // The second batch repeats Ann unchanged and adds Bo. The merge therefore has something to
  // write, but must leave Ann's cache time at kBase instead of moving it 60 s on.
  resultOf(db_->peopleDao().mergePeople({ann, person(QStringLiteral("q"), QStringLiteral("Bo"))}, kBase.addSecs(60)));
  // Reads the table row directly, because the cache time is taken from CachedPersonRow and not
  // from the Person the store returns.
  const auto cachedAt = resultOf(db_->executor().run([](SqlConnection& s) {
    return CachedPersonRow::read(s.select(QStringLiteral("SELECT * FROM cached_people WHERE id = 'p'")).front())
        .cachedAtMs;
  }));
  EXPECT_EQ(cachedAt, kBase.toMSecsSinceEpoch());
  // Unknown ids are left out of the result: two are asked for and one is found.
  EXPECT_EQ(resultOf(db_->peopleDao().people({QStringLiteral("q"), QStringLiteral("nobody")})).size(), 1);
}

TEST_F(StoreDaosTest, MemberAndPinListsKnowEmptyFromUnknown) {
  GroupMembersDao& members = db_->groupMembersDao();
  // A group whose members were never saved gives nullopt, which callers can tell from a group
  // saved with no members.
  EXPECT_EQ(resultOf(members.members(QStringLiteral("g"))), std::nullopt);
  GroupMember first;
  first.userId = QStringLiteral("u2");
  first.joinedAt = kBase;
  GroupMember second = first;
  // Both joined at the same time and u2 is saved before u1, so reading them back in that order
  // shows that the given order is kept, not an order by id.
  second.userId = QStringLiteral("u1");
  resultOf(members.replaceMembers(QStringLiteral("g"), {first, second}, kBase));
  EXPECT_EQ(resultOf(members.members(QStringLiteral("g"))), (QList<GroupMember>{first, second}));
  // Saving an empty list is remembered as knowledge: the next read gives an empty list, not
  // nullopt.
  resultOf(members.replaceMembers(QStringLiteral("g"), {}, kBase));
  EXPECT_EQ(resultOf(members.members(QStringLiteral("g"))), QList<GroupMember>{});
  // One is reported although the group has no members, so the saved empty list itself counts.
  // Deleting it turns the group back to unknown.
  EXPECT_EQ(resultOf(members.deleteForChats({QStringLiteral("g")})), 1);
  EXPECT_EQ(resultOf(members.members(QStringLiteral("g"))), std::nullopt);

  // The outer optional tells unknown from known, and the inner list may be empty. The watch must
  // deliver both states as separate values.
  QList<std::optional<QList<PinnedMessage>>> pins;
  Subscription sub =
      db_->pinsDao().watchPins(QStringLiteral("c")).listen([&](const std::optional<QList<PinnedMessage>>& value) {
        pins.append(value);
      });
  ASSERT_TRUE(processEventsUntil([&] { return pins.size() == 1; }));
  // Nothing is pinned before or after, but the step from unknown to known empty must still reach
  // the listener.
  resultOf(db_->pinsDao().replacePins(QStringLiteral("c"), {}, kBase));
  ASSERT_TRUE(processEventsUntil([&] { return pins.size() == 2; }));
  EXPECT_EQ(pins, (QList<std::optional<QList<PinnedMessage>>>{std::nullopt, QList<PinnedMessage>{}}));
}

}  // namespace
}  // namespace talvio
