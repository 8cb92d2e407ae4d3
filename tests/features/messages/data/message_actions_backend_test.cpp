// Message actions against the dev backend: reactions from two people, pins,
// forwarding to several chats, refusals of edit and delete, in-chat search text.

#include "message_backend.h"

#include "features/messages/application/message_actions.h"
#include "features/messages/other_client.h"
#include "support/eventually.h"

namespace talvio::messagestest {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Adds ways to read the repository through short-lived watches to the shared stack. Tests act as
// the signed-in user through the repository and as other people through OtherClient, which talks
// to the server directly, then compare the local row with what the server reports.
class MessageActionsBackendTest : public MessageBackendTest {
 protected:
  // The chat's messages once the repository has loaded them.
  QList<Message> loaded(const QString& chatId = kChat) {
    // The listener writes into this by reference, so it is declared before the subscription and
    // outlives it, as locals are destroyed in reverse order.
    QList<Message> latest;
    Subscription watching =
        repository->watchMessages(chatId).listen([&](const QList<Message>& list) { latest = list; });
    // An empty first emission does not end the wait, so a chat that has not been fetched yet is
    // not mistaken for the result.
    processEventsUntil([&] { return !latest.isEmpty(); }, 20s);
    return latest;
  }

  // Returns the first message whose text is equal. A miss marks the test failed without stopping
  // it, because gtest's fatal assertions need a void function, and hands back a default Message;
  // callers that need the id assert it first.
  Message byText(const QList<Message>& messages, const QString& text) {
    for (const Message& m : messages) {
      if (const auto* t = m.content.as<TextContent>(); t && t->text == text) return m;
    }
    ADD_FAILURE() << "no message " << text.toStdString();
    return {};
  }

  // Sent by Anna and seen by this client (a new watch fetches the newest page).
  Message annaSays(const QString& text) {
    OtherClient anna(server(), QStringLiteral("user-anna"));
    anna.send(kChat, text);
    QList<Message> latest;
    Subscription watching =
        repository->watchMessages(kChat).listen([&](const QList<Message>& list) { latest = list; });
    // Waits for the text itself and not for a non-empty list, since the watch may first give the
    // chat as it was before Anna's message.
    const auto has = [&] {
      return std::any_of(latest.begin(), latest.end(), [&](const Message& m) {
        const auto* t = m.content.as<TextContent>();
        return t && t->text == text;
      });
    };
    processEventsUntil(has, 20s);
    return byText(latest, text);
  }
};

TEST_F(MessageActionsBackendTest, ReactionsFromTwoPeopleAndARefusedOneRollsBack) {
  const Message message = annaSays(QStringLiteral("react to me"));
  ASSERT_TRUE(message.id);
  OtherClient anna(server(), QStringLiteral("user-anna"));
  // Anna reacts over HTTP, so the copy in message still predates her reaction. The reactors call
  // further down has to bring both people back from the server.
  const auto put = anna.call("PUT", anna.messagePath(kChat, *message.id) + "/reaction", {{"emoji", "👍"}});
  ASSERT_EQ(put.status, 204) << put.body.dump();

  auto reacting = toggleReaction(repository, message, QString::fromUtf8("\u2764\uFE0F"));
  ASSERT_TRUE(wait(std::move(reacting)).ok());
  const Result<QList<MessageReactor>> people = wait(repository->reactors(*message.id));
  ASSERT_TRUE(people.ok());
  QStringList seen;
  for (const MessageReactor& r : people.ok()->value) seen << r.person.id + "=" + r.emoji;
  // Sorting keeps the check independent of the order the reactors arrive in.
  seen.sort();
  EXPECT_EQ(seen, QStringList({QString::fromUtf8("user-anna=👍"), QString::fromUtf8("user-demo=\u2764\uFE0F")}));

  // The backend refuses an emoji it does not allow; the summary goes back.
  const std::optional<Message> before = row(message.clientId);
  ASSERT_TRUE(before);
  // Calls react directly with twenty letters, which the server answers with a validation failure
  // on "emoji". The stored reactions must then equal those read just before.
  const Result<void> refused = wait(repository->react(*message.id, QString(20, QLatin1Char('x'))));
  ASSERT_TRUE(refused.err());
  EXPECT_EQ(refused.err()->failure, AppFailure::validation("emoji", "invalid"));
  EXPECT_EQ(row(message.clientId)->reactions, before->reactions);

  // Toggling the same emoji again removes the user's reaction on the server.
  Message withMine = *row(message.clientId);
  // The row is read again because message was taken before the reaction. This check makes sure the
  // toggle starts from a copy that carries the heart, so that the next call is a removal.
  ASSERT_EQ(myReaction(withMine), QString::fromUtf8("\u2764\uFE0F"));
  ASSERT_TRUE(wait(toggleReaction(repository, withMine, QString::fromUtf8("\u2764\uFE0F"))).ok());
  // Asked as Anna and from the server, so a removal made only in the local store would not pass.
  const auto after = anna.call("GET", anna.messagePath(kChat, *message.id) + "/reactions");
  ASSERT_EQ(after.body["data"].size(), 1u);
  EXPECT_EQ(after.body["data"][0]["user"]["id"], "user-anna");
}

// A read of the changes feed answered before the reaction but handled after
// it (a busy machine) is an older version: the reaction stays.
TEST_F(MessageActionsBackendTest, AChangesReadFromBeforeTheUsersReactionNeverTakesItAway) {
  const Message message = annaSays(QStringLiteral("keep my heart"));
  ASSERT_TRUE(message.id);
  OtherClient me(server(), kMe);
  // Captures the newest message as the server tells it before the reaction. This body is replayed
  // later as the stale answer of the changes feed.
  const auto before = me.call("GET", ApiMessageRepository::messagesPath(kChat) + QStringLiteral("?limit=1"));
  ASSERT_TRUE(before.body.is_array() && before.body.size() == 1u) << before.body.dump();
  ASSERT_EQ(before.body[0]["id"], message.id->toStdString());
  const QString changesPath = ApiMessageRepository::messagesPath(kChat) + QStringLiteral("/changes");
  // The scripted answer is held by the server until released, which fixes the order: the poll is
  // asked first, the reaction happens, and only then does the old copy arrive.
  server().control("POST", "/control/script",
                   {{"method", "GET"}, {"path", changesPath.toStdString()}, {"body", before.body}, {"hold", true}});
  // Clearing the request log makes the wait below see only a poll sent after the script was in
  // place.
  server().control("POST", "/control/requests/clear");

  Subscription watching = repository->watchMessages(kChat).listen([](const QList<Message>&) {});
  processEventsUntil([&] { return !server().requests("GET", changesPath).empty(); }, 20s);
  ASSERT_FALSE(server().requests("GET", changesPath).empty());
  const QString heart = QString::fromUtf8("\u2764\uFE0F");
  ASSERT_TRUE(wait(toggleReaction(repository, message, heart)).ok());
  // The heart has to be in the store before the release, or the last check could not tell a kept
  // reaction from one that was never written.
  ASSERT_EQ(myReaction(*row(message.clientId)), heart);

  server().control("POST", "/control/scripts/release");
  // Reading the row before the poll has ended could pass too early, with the stale copy still to
  // be applied.
  processEventsUntil([&] { return !api->polling(kChat); }, 20s);
  EXPECT_EQ(myReaction(*row(message.clientId)), heart);
}

TEST_F(MessageActionsBackendTest, ForwardingToSeveralChatsReportsEachChatThatFailed) {
  const Message message = annaSays(QStringLiteral("pass this on"));
  // One target is gone from the server before the forward.
  server().control("POST", "/control/chats/remove", {{"chatId", "chat-lunch"}});
  // The removed chat is in the middle of the list, so chat-design arriving shows that one failure
  // does not stop the chats after it. Both result lists keep the order of the targets.
  const ForwardOutcome outcome = wait(forwardToChats(
      repository, message,
      {QStringLiteral("chat-bruno"), QStringLiteral("chat-lunch"), QStringLiteral("chat-design")}));
  EXPECT_FALSE(outcome.complete());
  EXPECT_EQ(outcome.forwarded, QStringList({"chat-bruno", "chat-design"}));
  EXPECT_EQ(outcome.failed, QStringList({"chat-lunch"}));
  ASSERT_TRUE(outcome.failure);
  OtherClient bruno(server(), QStringLiteral("user-bruno"));
  const auto inBruno = bruno.call("GET", "/api/v1/mobile/chats/chat-bruno/messages");
  ASSERT_TRUE(inBruno.body.is_array());
  // The server lists the newest message first, so the forwarded copy is at index 0.
  EXPECT_EQ(inBruno.body[0]["text"], "pass this on");
  EXPECT_EQ(inBruno.body[0]["forwarded"], true);

  // A request naming a chat the user is not in changes nothing anywhere.
  OtherClient me(server(), kMe);
  // Here a single request names both chats, unlike the outcome above that is reported per chat.
  // The server refuses it as a whole, and reading chat-eva as Eva confirms that the valid target
  // got nothing either.
  const auto mixed = me.call("POST", me.messagePath(kChat, *message.id) + "/forward",
                             {{"chatIds", {"chat-eva", "chat-nowhere"}}, {"clientMessageId", "fw-mixed"}});
  EXPECT_EQ(mixed.status, 403);
  const auto inEva = OtherClient(server(), QStringLiteral("user-eva")).call("GET", "/api/v1/mobile/chats/chat-eva/messages");
  for (const auto& m : inEva.body) EXPECT_NE(m["text"], "pass this on");
}

TEST_F(MessageActionsBackendTest, EditAndDeleteOfAnotherPersonsMessageAreRefusedAndTheRowStays) {
  const Message message = annaSays(QStringLiteral("not yours to change"));
  const Result<void> edited = wait(repository->edit(*message.id, QStringLiteral("changed"), std::nullopt));
  ASSERT_TRUE(edited.err());
  EXPECT_TRUE(edited.err()->failure.is<AppFailureForbidden>());
  const Result<void> removed = wait(repository->remove(*message.id));
  ASSERT_TRUE(removed.err());
  EXPECT_TRUE(removed.err()->failure.is<AppFailureForbidden>());
  // Read from the store after both refusals, so a local change that was not undone would show up
  // here.
  const std::optional<Message> still = row(message.clientId);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->content, MessageContent(TextContent{QStringLiteral("not yours to change")}));
  // The menu never offers them on it.
  const QList<MessageAction> actions = messageActions(message, true, ChatMessageRights{}, kMe, {}, false);
  EXPECT_FALSE(actions.contains(MessageAction::edit));
  EXPECT_FALSE(actions.contains(MessageAction::delete_));
}

TEST_F(MessageActionsBackendTest, PinsReachTheOtherPersonAndTheServerLimitsAndRightsHold) {
  const Message message = annaSays(QStringLiteral("pin me"));
  ASSERT_TRUE(wait(setPinned(repository, message, true)).ok());
  OtherClient anna(server(), QStringLiteral("user-anna"));
  auto pins = anna.call("GET", "/api/v1/mobile/chats/chat-anna/pins");
  ASSERT_EQ(pins.body["data"].size(), 1u);
  EXPECT_EQ(pins.body["data"][0]["pinnedById"], "user-demo");
  ASSERT_TRUE(wait(setPinned(repository, message, false)).ok());
  pins = anna.call("GET", "/api/v1/mobile/chats/chat-anna/pins");
  EXPECT_EQ(pins.body["data"].size(), 0u);

  // A group that keeps pinning to admins refuses a plain member.
  server().control("POST", "/control/chats/update", {{"chatId", "chat-release"}, {"fields", {{"onlyAdminsCanPin", true}}}});
  const QList<Message> release = loaded(QStringLiteral("chat-release"));
  // The rule was set on the server only, so the refusal has to come back from the server as a
  // forbidden failure.
  const Result<void> forbidden = wait(setPinned(repository, release.front(), true));
  ASSERT_TRUE(forbidden.err());
  EXPECT_TRUE(forbidden.err()->failure.is<AppFailureForbidden>());

  // The backend's cap answers the pin validation failure.
  const QList<Message> anne = loaded();
  int pinned = 0;
  std::optional<AppFailure> last;
  // Pins message after message until the server refuses one, so the test does not need to know the
  // cap. If the loop runs out without a refusal, last stays empty and the assertion prints how
  // many pins were accepted.
  for (const Message& m : anne) {
    // A message without a server id cannot be named in a pin request.
    if (!m.id) continue;
    const Result<void> result = wait(setPinned(repository, m, true));
    if (result.err()) {
      last = result.err()->failure;
      break;
    }
    ++pinned;
  }
  ASSERT_TRUE(last) << pinned;
  EXPECT_EQ(*last, AppFailure::validation("pin", "too_many"));
}

TEST_F(MessageActionsBackendTest, InChatSearchSendsAPlusSignAsItIs) {
  annaSays(QStringLiteral("we write c++ daily"));
  // The two spaces are deliberate bait: in form-encoded queries a plus sign decodes to a space, so
  // an unescaped "c++" would arrive as "c" and two spaces and could match this text instead.
  annaSays(QStringLiteral("plain c  code"));
  const Result<MessageSearchPage> page = wait(repository->search(QStringLiteral("c++"), kChat, std::nullopt));
  ASSERT_TRUE(page.ok());
  ASSERT_EQ(page.ok()->value.hits.size(), 1);
  EXPECT_EQ(page.ok()->value.hits[0].message.content.searchableText(), QStringLiteral("we write c++ daily"));
  const auto sent = server().requests("GET", "/api/v1/mobile/chats/chat-anna/search");
  ASSERT_FALSE(sent.empty());
  // Checks the query as the server decoded it, which must still hold both plus signs.
  EXPECT_EQ(sent.back()["query"]["q"], "c++");
}

}  // namespace
}  // namespace talvio::messagestest
