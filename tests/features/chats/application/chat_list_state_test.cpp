// The chat list state and the unread total over a scripted chat repository.

#include "core/router/app_gate_state.h"
#include "core/utils/reactive/value_stream.h"
#include "features/account/application/my_profile_provider.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/chats/application/chat_providers.h"
#include "support/event_loop.h"
#include "core/utils/wait_for.h"
#include "support/eventually.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The fake clock starts here, and the mute ends and timer lengths expected below are counted from
// it.
const QDateTime kNine = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

// Plays the repository from two value streams that a test sets, and logs the commands as text in
// the order they arrive.
class ScriptedChats final : public ChatRepository {
 public:
  Stream<QList<Chat>> watchChats() override { return chats.watch(); }
  // The whole lists of `chats`, and between them whatever `tops` is set to.
  Stream<ChatListRead> watchChatsFromTop() override {
    // Lists set through chats are marked complete; entries set through tops carry whatever flag
    // the test gives them.
    Stream<ChatListRead> whole = chats.watch().map([](const QList<Chat>& list) { return ChatListRead{list, true}; });
    Stream<ChatListRead> top = tops.changes();
    return Stream<ChatListRead>([whole, top](Listener<ChatListRead> out) {
      // Only the data callback is handed on. The shared pair is held by the returned
      // subscription's closure, so both inner subscriptions live as long as it does and one cancel
      // ends them together.
      auto both = std::make_shared<std::pair<Subscription, Subscription>>(whole.listen(out.onData),
                                                                            top.listen(out.onData));
      return Subscription([both] {
        both->first.cancel();
        both->second.cancel();
      });
    });
  }
  Stream<std::optional<Chat>> watchChat(QString) override { return Stream<std::optional<Chat>>::never(); }
  QCoro::Task<Result<void>> markRead(QString id) override { co_return record(QStringLiteral("read ") + id); }
  QCoro::Task<Result<void>> markUnread(QString id) override { co_return record(QStringLiteral("unread ") + id); }
  QCoro::Task<Result<void>> mute(QString id, QDateTime until) override {
    // The end is written in UTC, so the expected text does not depend on the time zone of the
    // machine.
    co_return record(QStringLiteral("mute %1 %2").arg(id, until.toUTC().toString(Qt::ISODate)));
  }
  QCoro::Task<Result<void>> unmute(QString id) override { co_return record(QStringLiteral("unmute ") + id); }
  QCoro::Task<Result<void>> pin(QString id) override { co_return record(QStringLiteral("pin ") + id); }
  QCoro::Task<Result<void>> unpin(QString id) override { co_return record(QStringLiteral("unpin ") + id); }
  QCoro::Task<Result<Chat>> getOrCreateDirectChat(QString) override { co_return Err{AppFailure::unknown()}; }

  // Succeeds in every case; a test checks the logged text and not the result alone.
  Result<void> record(const QString& call) {
    calls.append(call);
    return Ok{};
  }

  ValueStream<QList<Chat>> chats;
  ValueStream<ChatListRead> tops;
  QStringList calls;
};

// Lets a test change the gate after the container is built. set() publishes a new state but leaves
// gate_ as it was, so build() would give the first gate again.
class GateForTest final : public AppGateState {
 public:
  explicit GateForTest(AppGate gate) : gate_(std::move(gate)) {}
  AppGate build(Ref&) override { return gate_; }
  void set(AppGate gate) { setState(std::move(gate)); }

 private:
  AppGate gate_;
};

Chat chat(const QString& id, const QString& title, qint64 unread = 0, bool group = false) {
  Chat c;
  c.id = id;
  if (group) {
    GroupChatKind kind;
    kind.title = title;
    c.kind = kind;
  } else {
    // The peer id follows from the chat id: chat "d" has peer "peer-d", the id that the presence
    // and block overrides of the fixture use.
    c.kind = DirectChatKind{QStringLiteral("peer-") + id, title, std::nullopt};
  }
  c.updatedAt = kNine;
  c.unreadCount = unread;
  return c;
}

// Runs the real chat list providers in a container whose repository, profile, gate, presence and
// blocked users are replaced. The listener copies each state it hears into `state`, which the
// tests then read.
class ChatListStateTest : public ::testing::Test {
 protected:
  ChatListStateTest() {
    Person me;
    me.id = QStringLiteral("user-me");
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        chatRepositoryProvider.overrideWithValue(std::shared_ptr<ChatRepository>(repository)),
        myProfileProvider.overrideWith([me](Ref&) { return Stream<Person>::of({me}); }),
        appGateProvider.overrideWith([gate = gate] { return gate; }),
        // Dana and Eli are online; Dana is blocked.
        chatListPresenceProvider.overrideWith([](Ref&) {
          QHash<QString, Presence> online;
          for (const QString& id : {QStringLiteral("peer-d"), QStringLiteral("peer-e")})
            online.insert(id, Presence{id, true, std::nullopt});
          return Stream<QHash<QString, Presence>>::of({online});
        }),
        blockedUserIdsProvider.overrideWithValue(QSet<QString>{QStringLiteral("peer-d")}),
    });
    listening = container->listen(
        chatListProvider, [this](const ChatListState& next) { state = next; }, true);
  }
  ~ChatListStateTest() override {
    // The listener captures this fixture, so it is closed before the container goes and before
    // `state` is destroyed.
    listening.close();
    container->dispose();
  }

  const ChatListReady* ready() {
    // Waits up to two seconds and then gives null if no ready state came, which is why the tests
    // assert on the result before using it.
    processEventsUntil([this] { return state.as<ChatListReady>() != nullptr; }, 2s);
    return state.as<ChatListReady>();
  }

  // Runs what is due now, on the event loop and on the fake clock.
  void settle() {
    time->flush();
    // The condition is never true, so this handles events for the full 20 ms. The clock is flushed
    // again afterwards because that work may have made more timers due.
    processEventsUntil([] { return false; }, 20ms);
    time->flush();
  }

  // Declared first, so the fake time exists before the container and the other members and
  // outlives them.
  FakeTime time{kNine};
  // This and the gate are made by their initialisers before the constructor body runs, which hands
  // both to the container.
  std::shared_ptr<ScriptedChats> repository = std::make_shared<ScriptedChats>();
  std::shared_ptr<GateForTest> gate = std::make_shared<GateForTest>(AppGate::signedIn());
  std::unique_ptr<ProviderContainer> container;
  ProviderSubscription listening;
  ChatListState state;
};

// Terms match in any order and without regard to case or accents: "sokha chan" finds "Chan Sokhà"
// but not "Sokha Chea", which has no "chan".
TEST_F(ChatListStateTest, SearchKeepsChatsWhoseTitleHoldsEveryTerm) {
  repository->chats.set({chat(QStringLiteral("a"), QStringLiteral("Chan Sokhà")),
                         chat(QStringLiteral("b"), QStringLiteral("Sokha Chea")),
                         chat(QStringLiteral("g"), QStringLiteral("Design team"), 0, true)});
  ASSERT_TRUE(ready());
  EXPECT_EQ(state.layout().rowIds, QStringList({"a", "b", "g"}));

  struct Case {
    QString query;
    ChatListView view;
    QStringList rows;
    QString shownQuery;
  };
  // A query of spaces counts as no query: all rows show and the shown query is empty. A query
  // without a match gives noResults and keeps its text.
  for (const Case& c : {Case{QStringLiteral("sokha chan"), ChatListView::list, {"a"}, QStringLiteral("sokha chan")},
                        Case{QStringLiteral("   "), ChatListView::list, {"a", "b", "g"}, QString()},
                        Case{QStringLiteral("zzz"), ChatListView::noResults, {}, QStringLiteral("zzz")}}) {
    container->read(chatListQueryProvider.notifier())->set(c.query);
    settle();
    EXPECT_EQ(state.layout(), (ChatListLayout{c.view, c.rows, c.shownQuery})) << c.query.toStdString();
  }
  // The query "zzz" is still set here. With no chats at all the view is still empty, not
  // noResults.
  repository->chats.set({});
  settle();
  EXPECT_EQ(state.layout().view, ChatListView::empty);
}

// Plays a start in which a partial list arrives before the complete one, and follows what the
// list, the search and the other readers see at each stage.
TEST_F(ChatListStateTest, TheTopOfTheListShowsFirstAndOnlyTheWholeListCountsAsTheList) {
  ASSERT_TRUE(ready());
  repository->tops.set(ChatListRead{{chat(QStringLiteral("a"), QStringLiteral("Ann")),
                                     chat(QStringLiteral("b"), QStringLiteral("Ben"))},
                                    false});
  ASSERT_EVENTUALLY_EQ(state.layout().rowIds, QStringList({"a", "b"}));
  EXPECT_FALSE(state.as<ChatListReady>()->complete);
  // The list's other readers (peers, search over chats, forward targets) wait for the whole list.
  EXPECT_FALSE(container->read(chatListChatsProvider).hasValue());

  // A search over the top alone shows what it finds, and never "no results".
  struct Case {
    QString query;
    ChatListLayout layout;
  };
  // Ben is in the partial list and is found. For "zzz" the answer is still loading, because a
  // match may be in the part that has not come yet.
  for (const Case& c : {Case{QStringLiteral("ben"), {ChatListView::list, {"b"}, QStringLiteral("ben")}},
                        Case{QStringLiteral("zzz"), {ChatListView::loading, {}, QStringLiteral("zzz")}}}) {
    container->read(chatListQueryProvider.notifier())->set(c.query);
    settle();
    EXPECT_EQ(state.layout(), c.layout) << c.query.toStdString();
  }
  // Without this the last query, "zzz", would also filter the whole list and the three rows
  // expected next would not show.
  container->read(chatListQueryProvider.notifier())->set(QString());

  repository->chats.set({chat(QStringLiteral("a"), QStringLiteral("Ann")), chat(QStringLiteral("b"), QStringLiteral("Ben")),
                         chat(QStringLiteral("c"), QStringLiteral("Cy"))});
  ASSERT_EVENTUALLY_EQ(state.layout().rowIds, QStringList({"a", "b", "c"}));
  EXPECT_TRUE(state.as<ChatListReady>()->complete);
  // The same provider that had no value during the partial stage now holds the three chats.
  const AsyncValue<QList<Chat>> whole = container->read(chatListChatsProvider);
  ASSERT_TRUE(whole.hasValue());
  EXPECT_EQ(whole.valueOrNull()->size(), 3);
}

// One group and two direct chats: the group checks the marks on my own message, the two peers
// check presence with and without a block.
TEST_F(ChatListStateTest, EntriesMarkMyOwnLastMessageAndBlockedPeersShowOffline) {
  Chat group = chat(QStringLiteral("g"), QStringLiteral("Design"), 0, true);
  MessagePreview mine;
  // The same id as the profile override in the fixture; this match is what makes the entry count
  // as sent by me.
  mine.sender = PersonRef{QStringLiteral("user-me"), QStringLiteral("Me")};
  mine.sentAt = kNine;
  mine.status = MessageStatus::read;
  group.lastMessage = mine;
  repository->chats.set(
      {group, chat(QStringLiteral("d"), QStringLiteral("Dana")), chat(QStringLiteral("e"), QStringLiteral("Eli"))});
  ASSERT_TRUE(ready());
  // Presence may arrive after the first ready state. Dana's and Eli's presence come in one map, so
  // once Eli shows online, Dana's offline state is due to the block and not to missing data.
  processEventsUntil(
      [this] { return state.entryOf(QStringLiteral("e")) && state.entryOf(QStringLiteral("e"))->peerOnline; }, 2s);
  EXPECT_TRUE(state.entryOf(QStringLiteral("e"))->peerOnline);
  EXPECT_FALSE(state.entryOf(QStringLiteral("d"))->peerOnline);
  const ChatListEntry entry = *state.entryOf(QStringLiteral("g"));
  EXPECT_TRUE(entry.isGroup);
  EXPECT_FALSE(entry.peerOnline);
  EXPECT_TRUE(entry.sentByMe);
  EXPECT_EQ(entry.myStatus, MessageStatus::read);
  // This chat has no last message, which counts as not sent by me.
  EXPECT_FALSE(state.entryOf(QStringLiteral("d"))->sentByMe);
}

// The mutes end at 10:00, at 11:00, never, and at exactly the current time, 9:00.
TEST_F(ChatListStateTest, AMuteEndRebuildsTheListAndFarEndsWaitAtMostADay) {
  Chat ten = chat(QStringLiteral("ten"), QStringLiteral("Ten"));
  ten.mutedUntil = kNine.addSecs(3600);
  Chat eleven = chat(QStringLiteral("eleven"), QStringLiteral("Eleven"));
  eleven.mutedUntil = kNine.addSecs(7200);
  Chat forever = chat(QStringLiteral("forever"), QStringLiteral("Forever"));
  forever.mutedUntil = mutedForever();
  Chat now = chat(QStringLiteral("now"), QStringLiteral("Now"));
  now.mutedUntil = kNine;
  repository->chats.set({ten, eleven, forever, now});
  ASSERT_TRUE(ready());
  EXPECT_TRUE(state.entryOf(QStringLiteral("ten"))->isMuted);
  EXPECT_TRUE(state.entryOf(QStringLiteral("forever"))->isMuted);
  // The end itself is no longer muted: a chat muted until 9:00 is already unmuted at 9:00.
  EXPECT_FALSE(state.entryOf(QStringLiteral("now"))->isMuted);
  settle();
  // The nearest end still ahead sets the timer: 10:00 is one hour away. The mute that is already
  // over does not arm one.
  EXPECT_EQ(time->nextTimerIn(), 1h);

  time.advance(1h);
  settle();
  EXPECT_FALSE(state.entryOf(QStringLiteral("ten"))->isMuted);
  EXPECT_TRUE(state.entryOf(QStringLiteral("eleven"))->isMuted);
  // At 10:00 the next end is 11:00, so the timer is one hour again.
  EXPECT_EQ(time->nextTimerIn(), 1h);

  // A mute that ends in years arms a day at a time.
  Chat far = chat(QStringLiteral("far"), QStringLiteral("Far"));
  far.mutedUntil = QDateTime(QDate(3000, 1, 1), QTime(0, 0), Qt::UTC);
  repository->chats.set({far});
  settle();
  // The end is centuries away, but the wait is cut to 24 hours. On waking, the chat is still muted
  // and another day is armed.
  EXPECT_EQ(time->nextTimerIn(), 24h);
  time.advance(24h);
  settle();
  EXPECT_TRUE(state.entryOf(QStringLiteral("far"))->isMuted);
  EXPECT_EQ(time->nextTimerIn(), 24h);
}

// Muted and pinned chats count as well: 3 + 2 + 0 = 5.
TEST_F(ChatListStateTest, TheUnreadTotalCountsEveryChatWhileThereIsASession) {
  Chat muted = chat(QStringLiteral("m"), QStringLiteral("M"), 3);
  muted.mutedUntil = mutedForever();
  Chat pinned = chat(QStringLiteral("p"), QStringLiteral("P"), 2);
  pinned.isPinned = true;
  repository->chats.set({muted, pinned, chat(QStringLiteral("z"), QStringLiteral("Z"), 0)});
  // Starts at a value that no total can have, so reaching 5 or 0 shows that the listener was
  // called.
  int total = -1;
  auto totals = container->listen(
      totalUnreadProvider, [&](int value) { total = value; }, true);
  ASSERT_TRUE(processEventsUntil([&] { return total == 5; }, 2s));
  // The repository still holds the five unread messages; the total drops to 0 because the session
  // is gone.
  gate->set(AppGate::signedOut());
  ASSERT_TRUE(processEventsUntil([&] { return total == 0; }, 2s));
}

// Without a duration the mute runs to the "forever" date at the end of 9999. With one hour it ends
// an hour after the fake clock's 9:00, at 10:00.
TEST_F(ChatListStateTest, ActionsMuteUntilForeverOrForADuration) {
  auto actions = container->read(chatListActionsProvider);
  ASSERT_TRUE(waitForTask(actions->mute(QStringLiteral("a"))).ok());
  ASSERT_TRUE(waitForTask(actions->mute(QStringLiteral("a"), 1h)).ok());
  ASSERT_TRUE(waitForTask(actions->setRead(QStringLiteral("a"), true)).ok());
  // The flag picks the command: setPinned with false becomes unpin, as setRead with true becomes a
  // read mark.
  ASSERT_TRUE(waitForTask(actions->setPinned(QStringLiteral("a"), false)).ok());
  EXPECT_EQ(repository->calls,
            QStringList({"mute a 9999-12-31T00:00:00Z", "mute a 2026-03-10T10:00:00Z", "read a", "unpin a"}));
}

}  // namespace
}  // namespace talvio
