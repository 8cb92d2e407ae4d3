// The chat repositories and chat removal against the dev backend and a real store.

#include "features/chats/chats_backend.h"

#include "shared/realtime/realtime_connection.h"
#include "shared/realtime/realtime_test_support.h"
#include "core/network/session_notices.h"
#include "features/chats/data/chat_removal_triggers.h"
#include "support/eventually.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace talvio::chatstest {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using nlohmann::json;

const QString kList = QStringLiteral("/api/v1/mobile/chats");

// A small list item that still maps to a chat: an id, a known type and a peer.
json annaItem() {
  return json{{"id", "chat-anna"}, {"type", "PRIVATE"}, {"peer", {{"id", "user-anna"}, {"name", "Anna Keller"}}}};
}

class ChatSyncTest : public ChatsBackendTest {
 protected:
  // Listens to the cached list until a list holding `id` has been stored.
  Subscription watchUntilStored(const QString& id) {
    // Returned to the caller, who must hold it so that the list stays watched for the rest of the
    // test.
    auto subscription = cached->watchChats().listen([](const QList<Chat>&) {});
    // A timeout marks the test as failed but does not stop it, since the helper has a return
    // value.
    EXPECT_TRUE(until([&] { return storedIds().contains(id); }));
    return subscription;
  }

  // Gives a pointer into the caller's list, valid only while that list is alive and unchanged, or
  // null when the id is missing.
  const Chat* find(const QList<Chat>& chats, const QString& id) {
    for (const Chat& chat : chats) {
      if (chat.id == id) return &chat;
    }
    return nullptr;
  }
};

// Uses the API repository alone, without cache or feed, and checks the request bodies that the
// server received.
TEST_F(ChatSyncTest, PollsTheListPinnedFirstAndCompletesGroupsAndSendsCommands) {
  signIn();
  auto repository = makeApi();
  std::optional<QList<Chat>> seen;
  auto subscription = repository->watchChats().listen([&](const QList<Chat>& chats) { seen = chats; });
  ASSERT_TRUE(until([&] { return seen.has_value(); }));

  ASSERT_EQ(seen->size(), 8);
  EXPECT_EQ(seen->front().id, "chat-design");
  EXPECT_TRUE(seen->front().isPinned);
  // Starts at 2 because row 0 is the pinned chat, which may be older than the rows after it. From
  // row 1 on, each chat must be at least as new as the next.
  for (qsizetype i = 2; i < seen->size(); ++i) EXPECT_GE((*seen)[i - 1].updatedAt, (*seen)[i].updatedAt);
  // Three groups, all completed by detail requests in the first poll.
  EXPECT_EQ(find(*seen, "chat-design")->kind.as<GroupChatKind>()->memberCount, 4);
  EXPECT_EQ(find(*seen, "chat-lunch")->kind.as<GroupChatKind>()->memberCount, 8);
  EXPECT_EQ(find(*seen, "chat-lunch")->mutedUntil, mutedForever());
  const Chat* anna = find(*seen, "chat-anna");
  EXPECT_EQ(anna->kind.as<DirectChatKind>()->peerName, "Anna Keller");
  EXPECT_EQ(anna->unreadCount, 2);

  ASSERT_TRUE(wait(repository->markRead(QStringLiteral("chat-anna"))).ok());
  const auto reads = server().requests(QStringLiteral("POST"), QStringLiteral("/api/v1/mobile/chats/chat-anna/read"));
  ASSERT_EQ(reads.size(), 1u);
  // The read mark names a position in the chat, here 6, rather than just saying "read".
  EXPECT_EQ(reads[0]["body"], json({{"seq", 6}}));

  // Refused here, without a request.
  const QString settings = QStringLiteral("/api/v1/mobile/chats/chat-bruno/settings");
  // One second before the fake clock's time, so the end is already in the past.
  EXPECT_EQ(wait(repository->mute(QStringLiteral("chat-bruno"), clock.now().addSecs(-1))),
            Result<void>(Err{AppFailure::validation(QStringLiteral("until"), QStringLiteral("in_past"))}));
  EXPECT_TRUE(wait(repository->markUnread(QStringLiteral("chat-bruno"))).err());
  EXPECT_TRUE(server().requests(QStringLiteral("PATCH"), settings).empty());

  // An end in the year 9999 goes out as muteForever. Only these two accepted commands reach the
  // server; the refused ones above left no request.
  ASSERT_TRUE(
      wait(repository->mute(QStringLiteral("chat-bruno"), QDateTime(QDate(9999, 6, 1), QTime(0, 0), Qt::UTC))).ok());
  ASSERT_TRUE(wait(repository->unmute(QStringLiteral("chat-bruno"))).ok());
  const auto patches = server().requests(QStringLiteral("PATCH"), settings);
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_EQ(patches[0]["body"], json({{"muteForever", true}}));
  EXPECT_EQ(patches[1]["body"], json({{"muteForever", false}}));
}

TEST_F(ChatSyncTest, AFirstSignInShowsTheFirstPageWhileTheRestLoadsAndAFailedPageDeletesNothing) {
  signIn();
  // Adds 250 direct chats to the 8 the server starts with, 258 in all, so the list needs several
  // pages.
  server().control("POST", "/control/chats/direct-many", {{"userId", "user-demo"}, {"count", 250}});
  // The first page is answered, the second fails: what the first said stays shown.
  ScriptedAnswer firstPage;
  // Only the path is set, so the server gives its normal answer. This entry uses up the first
  // request and makes the 503 below hit the second page.
  firstPage.path = kList;
  server().script(firstPage);
  ScriptedAnswer secondPage;
  secondPage.path = kList;
  secondPage.status = 503;
  secondPage.body = json{{"error", {{"code", "UNAVAILABLE"}, {"message", "busy"}}}};
  server().script(secondPage);
  // The server does not list this chat. It is stored before the repository exists, so the first
  // list shown is this one row.
  wait(db->chatsDao().upsertChat(directChat(QStringLiteral("chat-old"), QStringLiteral("user-old"))));

  auto repository = makeCached();
  QList<qsizetype> sizes;
  auto subscription = repository->watchChats().listen([&](const QList<Chat>& chats) { sizes.append(chats.size()); });
  // The stored list shows before any answer; then the first page joins it.
  ASSERT_EVENTUALLY(sizes.contains(101));
  EXPECT_EQ(sizes.first(), 1);
  // The second page was asked for and failed. A list that broke off says nothing about missing
  // chats, so the stored one stays.
  EXPECT_EVENTUALLY_EQ(server().requests(QStringLiteral("GET"), kList).size(), 2u);
  EXPECT_TRUE(storedIds().contains(QStringLiteral("chat-old")));

  // The next poll reads every page, and the complete list removes the chat no longer listed.
  for (int i = 0; i < 20 && !sizes.contains(258); ++i) {
    clock.advance(ApiChatRepository::pollInterval);
    processEventsUntil([&] { return sizes.contains(258); }, 500ms);
  }
  ASSERT_EVENTUALLY(sizes.contains(258));
  EXPECT_EVENTUALLY(!storedIds().contains(QStringLiteral("chat-old")));
  // The partial list must have been shown before the complete one, not only at some point.
  EXPECT_LT(sizes.indexOf(101), sizes.indexOf(258));
}

// Runs from the stored list alone at first and then goes online, checking which lists are marked
// complete along the way.
TEST_F(ChatSyncTest, ARestartShowsTheStoredTopBeforeTheWholeStoredListAndThePollStillMergesIn) {
  // More stored chats than a first page, read with no backend in reach.
  online->value.set(false);
  // Ten more than a first page, so the stored top is really shorter than the stored whole.
  const int stored = ChatsDao::firstPageSize + 10;
  QList<Chat> chats;
  for (int i = 0; i < stored; ++i) {
    // Each chat is one second older than the one before, so the stored order is the order of
    // creation, with "chat-000" on top.
    chats.append(directChat(QStringLiteral("chat-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("user-%1").arg(i))
                     .withUpdatedAt(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL - i * 1000LL, Qt::UTC)));
  }
  wait(db->chatsDao().replaceAll(chats));
  QStringList all;
  for (const Chat& chat : chats) all.append(chat.id);

  auto repository = makeCached();
  QList<ChatListRead> reads;
  auto subscription = repository->watchChatsFromTop().listen([&](const ChatListRead& read) { reads.append(read); });
  // Exactly two reads are expected while offline: the top and then the whole list.
  ASSERT_EVENTUALLY_EQ(reads.size(), 2);
  const auto idsOf = [](const ChatListRead& read) {
    QStringList ids;
    for (const Chat& chat : read.chats) ids.append(chat.id);
    return ids;
  };
  EXPECT_FALSE(reads[0].complete);
  EXPECT_EQ(idsOf(reads[0]), all.mid(0, ChatsDao::firstPageSize));
  EXPECT_TRUE(reads[1].complete);
  EXPECT_EQ(idsOf(reads[1]), all);

  // Back online, the polled complete list replaces the stored one, as whole lists.
  signIn();
  online->value.set(true);
  // Waits for both signs of the server's list: a chat only the server has is there, and a chat
  // only the store had is gone.
  ASSERT_EVENTUALLY(idsOf(reads.last()).contains(QStringLiteral("chat-anna")) &&
                    !idsOf(reads.last()).contains(QStringLiteral("chat-000")));
  EXPECT_EQ(idsOf(reads.last()), storedIds());
  // Only the very first read may be partial. A later partial one would make a full list shrink on
  // screen.
  for (qsizetype i = 1; i < reads.size(); ++i) EXPECT_TRUE(reads[i].complete) << i;
}

TEST_F(ChatSyncTest, AnIncompleteOrLaggingListNeverDeletesUnsentMessages) {
  signIn();
  // The fixture's hook looks in this chat when it notes whether a released message was still
  // queued.
  stagedChat = QStringLiteral("chat-gone");
  wait(db->chatsDao().upsertChat(directChat(stagedChat, QStringLiteral("user-x"))));
  queueUnsent(stagedChat, QStringLiteral("c-1"));
  // One item of the first answer cannot be read: that list says nothing about missing chats.
  ScriptedAnswer truncated;
  truncated.path = kList;
  truncated.status = 200;
  // The second item has no id and cannot become a chat. Although no further page is announced, the
  // list counts as incomplete and must not delete anything.
  truncated.body = json{{"data", json::array({annaItem(), json{{"type", "PRIVATE"}}})}, {"nextCursor", nullptr}};
  server().script(truncated);
  makeCached();
  auto subscription = watchUntilStored(QStringLiteral("chat-anna"));
  EXPECT_TRUE(storedIds().contains(stagedChat));

  // The next list is complete: the chat's row goes, its unsent message stays.
  wait(remote->refresh());
  ASSERT_TRUE(until([&] { return !storedIds().contains(stagedChat); }));
  // A chat missing from a list is weaker evidence than a 404, so its row may go but text the user
  // has not sent yet is kept.
  EXPECT_EQ(wait(db->outboxDao().clientIdsForChats({stagedChat})), QStringList{QStringLiteral("c-1")});
  EXPECT_TRUE(released.isEmpty());

  // A 404 confirmed by the detail removes what was left, staged files before rows.
  auto gone = std::make_shared<ChatsGone>();
  auto triggers =
      ChatRemovalTriggers::create(chatCheckOver(api), gone, knownLocallyIn(cache), nullptr, removal, &clock);
  // Starts before the report, so that the removal's log line is caught.
  LogCapture logs;
  // Reports the chat as gone, as a 404 elsewhere would. The trigger asks for the chat's detail
  // before it removes anything, which the single request counted below confirms.
  gone->report(stagedChat);
  ASSERT_TRUE(until([&] { return wait(db->outboxDao().clientIdsForChats({stagedChat})).isEmpty(); }));
  // The suffix shows that the outbox row was still there when the files were released.
  EXPECT_EQ(released, QStringList{QStringLiteral("c-1:queued")});
  // The listeners are told twice per removal: the first pair came when the complete list took the
  // row, the second pair comes now and is compared below.
  ASSERT_TRUE(until([&] { return told.size() == 4; }));
  EXPECT_EQ(told.mid(2), QStringList({QStringLiteral("messages:chat-gone"), QStringLiteral("groups:chat-gone")}));
  EXPECT_TRUE(
      logs.contains(QStringLiteral("talvio.chats"), 900, QStringLiteral("removed 1 chat(s): 0 media, 1 unsent")));
  EXPECT_EQ(server().requests(QStringLiteral("GET"), QStringLiteral("/api/v1/mobile/chats/chat-gone")).size(), 1u);
  triggers->dispose();
}

// Makes a slow poll overlap the creation of a chat, and checks that the old answer does not delete
// the new row.
TEST_F(ChatSyncTest, AChatCreatedWhileAPollIsInFlightSurvivesIt) {
  signIn();
  makeCached();
  auto subscription = watchUntilStored(QStringLiteral("chat-bruno"));
  // A complete but late answer that was read before the chat existed.
  ScriptedAnswer late;
  late.path = kList;
  late.status = 200;
  // The delay leaves time for the chat to be created while this answer is on its way.
  late.delayMs = 500;
  late.body = json{{"data", json::array({annaItem()})}, {"nextCursor", ""}};
  server().script(late);
  // Started but not awaited: a QCoro task runs as soon as it is called, so the poll is under way
  // before the chat is created.
  auto poll = remote->refresh();
  // Moves the fake clock on, so that the new chat is written at a later time than the poll began.
  // With equal times the order of the two could not be told.
  clock.advance(1ms);
  const auto created = wait(cached->getOrCreateDirectChat(QStringLiteral("user-grace")));
  ASSERT_TRUE(created.ok());
  const QString id = created.ok()->value.id;
  EXPECT_EQ(created.ok()->value.kind.as<DirectChatKind>()->peerName, "Grace Liu");
  // The late answer has been received from here on, so the checks below see its effect.
  wait(std::move(poll));
  // The late list removes the chats it lacks, but not the one written after it was asked for.
  ASSERT_TRUE(until([&] { return !storedIds().contains(QStringLiteral("chat-bruno")); }));
  EXPECT_TRUE(storedIds().contains(id));
}

TEST_F(ChatSyncTest, ARefusedPinIsTakenBackAndAnAcceptedOneMovesTheChatUp) {
  signIn();
  makeCached();
  auto subscription = watchUntilStored(QStringLiteral("chat-bruno"));
  ScriptedAnswer refused;
  // Answers one PATCH with a conflict; the second pin below reaches the server's normal handling.
  refused.method = QStringLiteral("PATCH");
  refused.path = QStringLiteral("/api/v1/mobile/chats/chat-bruno/settings");
  refused.status = 409;
  refused.body = json{{"message", "Conflict"}};
  server().script(refused);
  EXPECT_TRUE(wait(cached->pin(QStringLiteral("chat-bruno"))).err());
  // Read from the store and not from the result: the row must be unpinned again after the refusal.
  EXPECT_FALSE(wait(db->chatsDao().chat(QStringLiteral("chat-bruno")))->isPinned);

  ASSERT_TRUE(wait(cached->pin(QStringLiteral("chat-bruno"))).ok());
  const QStringList ids = storedIds();
  // The server's own pinned chat may stay first, so a pinned "chat-bruno" is at position 0 or 1.
  EXPECT_TRUE(ids.indexOf(QStringLiteral("chat-bruno")) < 2) << ids.join(',').toStdString();
}

// Follows three realtime events through to the stored rows: a pin, a rename and a removal.
TEST_F(ChatSyncTest, RealtimeEventsUpdateAndRemoveRows) {
  const QString token = signIn();
  RealtimeConnection::Settings settings;
  settings.clock = &clock;
  // A fixed value in place of chance keeps the connection's behaviour the same in every run.
  settings.random = [] { return 0.5; };
  auto connection = std::make_shared<RealtimeConnection>(
      testing::deviceHeaders(), std::make_shared<testing::RecordingTransport>(), server().socketUrl(), settings);
  connection->start(token);
  // The connection is up before anything else starts, so the events caused below are not missed.
  ASSERT_TRUE(until([&] { return connection->state() == RealtimeState::connected; }));
  // Must come before makeCached, which would otherwise make an API repository without the feed.
  makeApi(connection);
  makeCached();
  auto subscription = watchUntilStored(QStringLiteral("chat-eva"));
  auto triggers =
      ChatRemovalTriggers::create(chatCheckOver(api), nullptr, knownLocallyIn(cache), connection, removal, &clock);

  // Another device of the same user pins a chat: the event makes the list poll again.
  bool heard = false;
  bool updated = false;
  auto events = connection->events().listen([&](const RealtimeEvent& event) {
    if (event.get<ChatSettingsEvent>()) heard = true;
    if (event.get<ChatUpdatedEvent>()) updated = true;
  });
  BodyOptions pin;
  pin.body = json{{"pinned", true}};
  // Goes straight through the API client, past the repository, so nothing local is written at
  // once. The row can change only through the event and the poll after it.
  auto other = api->patch(ApiChatRepository::settingsPath(QStringLiteral("chat-eva")), &ApiClient::ignoreBody, pin);
  ASSERT_TRUE(wait(std::move(other)).ok());
  ASSERT_TRUE(until([&] { return heard; }));
  // The event does not poll by itself at once but after a delay on the fake clock, so the clock is
  // moved only when the event has been heard.
  clock.advance(ApiChatRepository::hintDelay);
  // Position 1, because "chat-design" is pinned as well and stays ahead of it.
  ASSERT_TRUE(until([&] { return storedIds().indexOf(QStringLiteral("chat-eva")) == 1; }));

  // A renamed group: the row takes the new title at the next poll.
  server().control("POST", QStringLiteral("/control/chats/update"),
                   json{{"chatId", "chat-design"}, {"fields", {{"title", "Design crew"}}}});
  ASSERT_TRUE(until([&] { return updated; }));
  clock.advance(ApiChatRepository::hintDelay);
  ASSERT_TRUE(until([&] {
    const auto design = wait(db->chatsDao().chat(QStringLiteral("chat-design")));
    return design && design->kind.as<GroupChatKind>()->title == QStringLiteral("Design crew");
  }));

  // "chat.removed" takes every trace of the chat, unsent messages included,
  // and the files of a failed one (it has no outbox entry).
  stagedChat = QStringLiteral("chat-bruno");
  // This message has an outbox row, while the failed one below gets only a message row. Removal
  // has to find the files of both.
  queueUnsent(stagedChat, QStringLiteral("c-2"));
  Message failed;
  failed.clientId = QStringLiteral("c-3");
  failed.chatId = stagedChat;
  failed.senderId = QStringLiteral("user-demo");
  failed.status = MessageStatus::failed;
  failed.sentAt = clock.now();
  failed.content = FileContent{Attachment{}, std::nullopt};
  wait(db->messagesDao().upsertMessages({failed}));
  server().control("POST", QStringLiteral("/control/chats/remove"), json{{"chatId", "chat-bruno"}});
  // Waits for the chat's row and the outbox together, since `released` is complete only when the
  // removal has gone through both.
  ASSERT_TRUE(until([&] {
    return !storedIds().contains(stagedChat) && wait(db->outboxDao().clientIdsForChats({stagedChat})).isEmpty();
  }));
  // The queued message was released while its outbox row was still there; the failed one has no
  // suffix because it had none.
  EXPECT_EQ(released, (QStringList{QStringLiteral("c-2:queued"), QStringLiteral("c-3")}));
  // The triggers listen to the connection, so they are disposed before it.
  triggers->dispose();
  connection->dispose();
}

// Checks that a preview learned from a realtime event is not lost when a later list describes the
// same message with less detail.
TEST_F(ChatSyncTest, ACallLogHeardInRealtimeIsTheRowsPreviewAndStaysSoAfterARestart) {
  const QString token = signIn();
  RealtimeConnection::Settings settings;
  settings.clock = &clock;
  settings.random = [] { return 0.5; };
  auto connection = std::make_shared<RealtimeConnection>(
      testing::deviceHeaders(), std::make_shared<testing::RecordingTransport>(), server().socketUrl(), settings);
  connection->start(token);
  ASSERT_TRUE(until([&] { return connection->state() == RealtimeState::connected; }));
  makeApi(connection);
  makeCached();
  auto subscription = watchUntilStored(QStringLiteral("chat-anna"));
  bool heard = false;
  auto events = connection->events().listen([&](const RealtimeEvent& event) {
    if (event.get<MessageNewEvent>()) heard = true;
  });
  // Reads from the database and not from the watched list, and gives nothing when the chat or its
  // last message is missing.
  const auto previewOf = [&](const QString& chatId) -> std::optional<MessageContent> {
    const std::optional<Chat> chat = wait(db->chatsDao().chat(chatId));
    if (!chat || !chat->lastMessage) return std::nullopt;
    return chat->lastMessage->content;
  };

  // Anna's video call, answered and hung up: its log line comes in realtime,
  // while the list names that message a system line without words.
  const auto started = server().control("POST", QStringLiteral("/control/calls/start"),
                                        json{{"callerId", "user-anna"}, {"chatId", "chat-anna"}, {"kind", "VIDEO"}});
  // The server picks the call's id, so it is taken from the answer and used to accept and end the
  // call.
  const json callId = started.at("call").at("id");
  server().control("POST", QStringLiteral("/control/calls/accept"), json{{"callId", callId}});
  server().control("POST", QStringLiteral("/control/calls/end"), json{{"callId", callId}, {"userId", "user-anna"}});
  ASSERT_TRUE(until([&] { return heard; }));
  // Lets the poll that follows the event run, so the preview is checked against a list that names
  // the message as a system line.
  clock.advance(ApiChatRepository::hintDelay);
  ASSERT_TRUE(until([&] {
    const auto content = previewOf(QStringLiteral("chat-anna"));
    return content && content->as<CallLogContent>();
  }));
  // A copy taken before the restart, to compare with afterwards.
  const MessageContent logged = *previewOf(QStringLiteral("chat-anna"));
  EXPECT_EQ(logged.as<CallLogContent>()->media, CallMedia::video);
  EXPECT_EQ(logged.as<CallLogContent>()->result, CallResult::answered);

  // A restart: no realtime record now. The first poll (it brings Bruno's new
  // message too) keeps the log the store knows for the same message.
  events.cancel();
  // Everything that listens is stopped and both repositories are dropped, while the database and
  // the cache stay. That is what a restart leaves behind.
  subscription.cancel();
  cached->dispose();
  remote->dispose();
  connection->dispose();
  cached.reset();
  remote.reset();
  // Sent while no repository exists, so only a poll can bring it in. Once it is stored, the first
  // list after the restart has been applied.
  server().control("POST", QStringLiteral("/control/messages/send"),
                   json{{"chatId", "chat-bruno"}, {"senderId", "user-bruno"}, {"text", "after the restart"}});
  // Made without a feed this time, so the call log cannot come back through realtime.
  makeApi();
  makeCached();
  auto again = cached->watchChats().listen([](const QList<Chat>&) {});
  ASSERT_TRUE(until([&] {
    const auto bruno = previewOf(QStringLiteral("chat-bruno"));
    return bruno && bruno->as<TextContent>() && bruno->as<TextContent>()->text == QStringLiteral("after the restart");
  }));
  // Checked only after Bruno's message has arrived; before that, the old row would pass without
  // any poll having touched it.
  const auto after = previewOf(QStringLiteral("chat-anna"));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->toString(), logged.toString());
}

TEST_F(ChatSyncTest, ANotFoundIsCheckedOnlyForCachedChatsAndNotAgainWithinAMinute) {
  signIn();
  // Made by hand because this test does not call makeCached, which otherwise sets it.
  removal = std::make_shared<ChatRemoval>(cache, hooks);
  auto triggers =
      ChatRemovalTriggers::create(chatCheckOver(api), nullptr, knownLocallyIn(cache), nullptr, removal, &clock);
  const auto detailRequests = [&] {
    // Counts all requests since the test began, so the expected numbers add up: 0, then 1, then 2.
    return server().requests(QStringLiteral("GET"), QStringLiteral("/api/v1/mobile/chats/chat-anna")).size();
  };
  wait(triggers->onNotFound(QStringLiteral("chat-anna")));
  // The chat is not in the store, so there is nothing to remove and no reason to ask the server.
  EXPECT_EQ(detailRequests(), 0u);

  wait(db->chatsDao().upsertChat(directChat(QStringLiteral("chat-anna"), QStringLiteral("user-anna"))));
  wait(triggers->onNotFound(QStringLiteral("chat-anna")));
  wait(triggers->onNotFound(QStringLiteral("chat-anna")));
  // Two reports in a row lead to one request: the second falls within the quiet period.
  EXPECT_EQ(detailRequests(), 1u);
  // The server still has this chat, so the check clears it and the row stays.
  EXPECT_TRUE(storedIds().contains(QStringLiteral("chat-anna")));
  // Moves on by exactly the quiet period, which is enough for the next report to be checked again.
  clock.advance(ChatRemovalTriggers::quietPeriod);
  wait(triggers->onNotFound(QStringLiteral("chat-anna")));
  EXPECT_EQ(detailRequests(), 2u);
}

}  // namespace
}  // namespace talvio::chatstest
