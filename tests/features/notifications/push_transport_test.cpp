#include "features/notifications/notification_fixtures.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace notificationstest;

QStringList messageIds(const QList<PushPayload>& pushes) {
  QStringList ids;
  for (const auto& push : pushes) {
    if (const auto* m = std::get_if<PushNewMessage>(&push)) ids.append(m->messageId);
    if (const auto* r = std::get_if<PushReaction>(&push)) ids.append(u"reaction:"_s + r->emoji);
  }
  return ids;
}

TEST(PushTransport, ChatListGrowthAnnouncesOnlyNewMessagesFromOthers) {
  TransportRig rig;
  ASSERT_EVENTUALLY(rig.transport->running());
  rig.chats.add({chat(u"c1"_s, 2, 1, u"u2"_s, u"old"_s)});
  EXPECT_TRUE(rig.pushes.isEmpty()) << "the first list is only recorded";

  // Count grows but the last message is the one already seen.
  rig.chats.add({chat(u"c1"_s, 3, 1, u"u2"_s, u"old"_s)});
  EXPECT_TRUE(rig.pushes.isEmpty());

  rig.chats.add({chat(u"c1"_s, 4, 2, u"u2"_s, u"new"_s), chat(u"c2"_s, 1, 3, u"u3"_s, u"first"_s),
                 chat(u"c3"_s, 1, 4, me, u"mine"_s)});
  ASSERT_EQ(rig.pushes.size(), 2);
  const auto& first = std::get<PushNewMessage>(rig.pushes[0]);
  EXPECT_EQ(first.messageId, u"poll-c1-"_s + QString::number(microsOf(at(2))));
  EXPECT_EQ(first.badge, std::optional<qint64>(6));
  EXPECT_EQ(first.chatTitle, std::optional<QString>(u"Peer u2"_s));
  EXPECT_EQ(std::get<PushNewMessage>(rig.pushes[1]).chatId, u"c2"_s) << "a chat new to the list counts from 0";
}

// A first sign-in to thousands of unread chats fills the list page by page
// (after an empty list, where the store starts empty), and a store built anew
// empties the list and fills it again: a chat new to a later list announces
// only what is newer than what the list held before.
TEST(PushTransport, AFirstSyncOrARebuiltStoreAnnouncesNothingOlderThanTheSession) {
  const auto unreadChats = [](int from, int to) {
    QList<Chat> list;
    for (int i = from; i < to; ++i) {
      list.append(chat(u"c"_s + QString::number(i), 1, -i, u"u"_s + QString::number(i), u"old"_s));
    }
    return list;
  };
  for (const bool emptyFirst : {false, true}) {
    SCOPED_TRACE(emptyFirst ? "an empty list first" : "the first page first");
    TransportRig rig;
    ASSERT_EVENTUALLY(rig.transport->running());
    if (emptyFirst) rig.chats.add({});
    QList<Chat> list = unreadChats(0, 100);
    rig.chats.add(list);
    for (int page = 1; page < 30; ++page) {
      list += unreadChats(page * 100, page * 100 + 100);
      rig.chats.add(list);
    }
    EXPECT_EQ(rig.pushes.size(), 0) << "2,900 old unread chats after the first page";

    // News of the session still comes, in a known chat and in a new one.
    list[5] = chat(u"c5"_s, 2, 30, u"u5"_s, u"news"_s);
    list.append(chat(u"c-new"_s, 1, 31, u"u-new"_s, u"hello"_s));
    rig.chats.add(list);
    EXPECT_EQ(rig.pushes.size(), 2);

    // The store is rebuilt: empty, then the same chats again, and one more
    // that is news.
    rig.chats.add({});
    rig.chats.add(list.mid(0, 100));
    list.append(chat(u"c-later"_s, 1, 40, u"u-later"_s, u"later"_s));
    rig.chats.add(list);
    EXPECT_EQ(messageIds(rig.pushes).size(), 3) << messageIds(rig.pushes).join(u", "_s).toStdString();
  }
}

TEST(PushTransport, EachMessageIsAnnouncedOnceWhicheverSourceSawItFirst) {
  TransportRig rig;
  ASSERT_EVENTUALLY(rig.transport->running());
  rig.chats.add({chat(u"c1"_s, 0, 1, u"u2"_s, u"old"_s)});
  rig.live.add(LiveMessage{liveMessage(u"c1"_s, u"m5"_s, u"u2"_s, 5, u"hi"_s), u"Ari"_s});
  rig.live.add(LiveMessage{liveMessage(u"c1"_s, u"m5"_s, u"u2"_s, 5, u"hi"_s), u"Ari"_s});
  rig.chats.add({chat(u"c1"_s, 1, 5, u"u2"_s, u"hi"_s)});
  EXPECT_EQ(messageIds(rig.pushes), QStringList{u"m5"_s});

  // The other way round: the list first, then the live event of the same message.
  rig.chats.add({chat(u"c1"_s, 2, 6, u"u2"_s, u"again"_s)});
  rig.live.add(LiveMessage{liveMessage(u"c1"_s, u"m6"_s, u"u2"_s, 6, u"again"_s), {}});
  ASSERT_EQ(rig.pushes.size(), 2);
  EXPECT_TRUE(std::get<PushNewMessage>(rig.pushes[1]).messageId.startsWith(u"poll-"_s));

  // Own messages, system events and answered calls stay quiet; a missed call does not.
  rig.live.add(LiveMessage{liveMessage(u"c1"_s, u"m7"_s, me, 7, u"mine"_s), {}});
  Message system = liveMessage(u"c1"_s, u"m8"_s, u"u2"_s, 8, {});
  system.content = SystemContent{MemberLeftEvent{PersonRef{u"u2"_s, u"Ari"_s}}};
  rig.live.add(LiveMessage{system, {}});
  Message answered = liveMessage(u"c1"_s, u"m9"_s, u"u2"_s, 9, {});
  answered.content = CallLogContent{CallMedia::voice, CallResult::answered, std::nullopt};
  rig.live.add(LiveMessage{answered, {}});
  Message missed = liveMessage(u"c1"_s, u"m10"_s, u"u2"_s, 10, {});
  missed.content = CallLogContent{CallMedia::voice, CallResult::missed, std::nullopt};
  rig.live.add(LiveMessage{missed, {}});
  EXPECT_EQ(messageIds(rig.pushes).last(), u"m10"_s);
  EXPECT_EQ(rig.pushes.size(), 3);
}

TEST(PushTransport, ReactionsToOwnMessagesNotifyOnce) {
  TransportRig rig;
  ASSERT_EVENTUALLY(rig.transport->running());
  rig.chats.add({chat(u"c1"_s, 0, 1, u"u2"_s, u"old"_s)});
  const LiveReaction mine{u"c1"_s, u"m1"_s, u"u2"_s, u"👍"_s, me, at(3)};
  rig.live.add(mine);
  rig.live.add(mine);
  rig.live.add(LiveReaction{u"c1"_s, u"m2"_s, u"u2"_s, u"👍"_s, u"u9"_s, at(4)});
  rig.live.add(LiveReaction{u"c1"_s, u"m1"_s, me, u"🎉"_s, me, at(5)});
  ASSERT_EQ(rig.pushes.size(), 1);
  const auto& reaction = std::get<PushReaction>(rig.pushes[0]);
  EXPECT_EQ(reaction.reactorName, std::optional<QString>(u"Peer u2"_s));
}

TEST(PushTransport, LeavingTheSessionStopsAndANewOneStartsWithAFreshList) {
  TransportRig rig;
  ASSERT_EVENTUALLY(rig.transport->running());
  rig.chats.add({chat(u"c1"_s, 0, 1, u"u2"_s, u"old"_s)});
  rig.session->set(false);
  EXPECT_FALSE(rig.transport->running());
  rig.chats.add({chat(u"c1"_s, 1, 2, u"u2"_s, u"while away"_s)});
  rig.session->set(true);
  ASSERT_EVENTUALLY(rig.transport->running());
  rig.chats.add({chat(u"c1"_s, 2, 3, u"u2"_s, u"back"_s)});
  EXPECT_TRUE(rig.pushes.isEmpty());
  rig.chats.add({chat(u"c1"_s, 3, 4, u"u2"_s, u"now"_s)});
  EXPECT_EQ(rig.pushes.size(), 1);
}

}  // namespace
}  // namespace talvio
