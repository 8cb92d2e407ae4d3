// What the message menu offers, reaction summaries, who-reacted rows and the
// thread's search marks.

#include "features/chats/domain/chat_message_rights.h"
#include "features/messages/application/message_actions.h"
#include "features/messages/application/thread_highlights.h"
#include "features/messages/application/who_reacted.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Serves both as the sender of the "own" messages and as the viewer passed to messageActions and
// whoReactedRows, so authorship in these tests is a plain comparison of ids.
const QString kMeId = QStringLiteral("me");

// Passing std::nullopt as the id builds a message the server has not given an id, which the menu
// table uses for its still-sending case. The default "m1" is the id that a row's pinned set has to
// contain for unpin to replace pin.
Message textFrom(const QString& sender, std::optional<QString> id = QStringLiteral("m1"), QString text = "hi") {
  Message m;
  m.clientId = QStringLiteral("c1");
  m.chatId = QStringLiteral("chat");
  m.senderId = sender;
  m.id = std::move(id);
  m.content = TextContent{std::move(text)};
  return m;
}

Chat directChat() { return Chat{QStringLiteral("chat"), DirectChatKind{QStringLiteral("peer"), QStringLiteral("Peer")}}; }

Chat groupChat(GroupRole role, bool onlyAdminsCanPin) {
  GroupChatKind group;
  group.title = QStringLiteral("Team");
  group.memberCount = 4;
  group.myRole = role;
  group.onlyAdminsCanPin = onlyAdminsCanPin;
  return Chat{QStringLiteral("chat"), group};
}

using A = MessageAction;

// Rights are derived from the chat in the same call that builds the menu, so each row covers both
// steps. QList equality depends on order, so moving an entry in the menu fails here as surely as
// dropping one.
TEST(MessageActionsTest, OffersWhatEachMessageAllows) {
  struct Case {
    const char* name;
    Message message;
    // An empty optional means the chat is not known yet. The own-text row then loses only pin
    // compared with the direct chat, while reply, edit and delete stay.
    std::optional<Chat> chat;
    QSet<QString> pinned;
    bool readOnly;
    QList<MessageAction> expected;
  };
  Message sending = textFrom(kMeId, std::nullopt);
  Message system = textFrom(QStringLiteral("peer"));
  // The sender stays "peer", so when the owner is offered delete on this line it comes from the
  // role and not from authorship.
  system.content = SystemContent{SystemEvent(OtherSystemEvent{QStringLiteral("x")})};
  const std::vector<Case> cases = {
      {"own text in a direct chat", textFrom(kMeId), directChat(), {}, false,
       {A::reply, A::forward, A::copy, A::edit, A::pin, A::delete_}},
      {"still sending: copy only", sending, directChat(), {}, false, {A::copy}},
      {"someone else's, pinned", textFrom(QStringLiteral("peer")), directChat(), {QStringLiteral("m1")}, false,
       {A::reply, A::forward, A::copy, A::unpin, A::report}},
      // Owners and admins moderate: they delete other members' messages and system lines.
      {"another member's text, I own the group", textFrom(QStringLiteral("peer")),
       groupChat(GroupRole::owner, true), {}, false, {A::reply, A::forward, A::copy, A::pin, A::report, A::delete_}},
      {"another member's text, I am an admin", textFrom(QStringLiteral("peer")),
       groupChat(GroupRole::admin, true), {}, false, {A::reply, A::forward, A::copy, A::pin, A::report, A::delete_}},
      {"member where only admins pin", textFrom(QStringLiteral("peer")), groupChat(GroupRole::member, true), {},
       false, {A::reply, A::forward, A::copy, A::report}},
      {"own text, plain member", textFrom(kMeId), groupChat(GroupRole::member, false), {}, false,
       {A::reply, A::forward, A::copy, A::edit, A::pin, A::delete_}},
      {"read-only chat", textFrom(kMeId), directChat(), {}, true, {A::forward, A::copy, A::pin, A::delete_}},
      {"chat not loaded", textFrom(kMeId), std::nullopt, {}, false, {A::reply, A::forward, A::copy, A::edit, A::delete_}},
      {"system line, I own the group", system, groupChat(GroupRole::owner, false), {}, false, {A::delete_}},
      {"system line, plain member", system, groupChat(GroupRole::member, false), {}, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageActions(c.message, true, chatMessageRights(c.chat), kMeId, c.pinned, c.readOnly), c.expected)
        << c.name;
  }
  EXPECT_FALSE(canReactTo(sending));
  EXPECT_FALSE(canReactTo(system));
  EXPECT_TRUE(canReactTo(textFrom(kMeId)));
  EXPECT_EQ(toString(MessageAction::delete_), "MessageAction.delete");
  // Pinning one message and clearing all pins are separate rights: a plain member of a group with
  // open pinning has the first without the second, while a direct chat grants the second.
  EXPECT_TRUE(chatMessageRights(directChat()).mayUnpinAll);
  EXPECT_FALSE(chatMessageRights(groupChat(GroupRole::member, false)).mayUnpinAll);
  EXPECT_TRUE(chatMessageRights(groupChat(GroupRole::member, false)).mayPin);
}

TEST(MessageActionsTest, ReactionCountsMineAndWhoReactedRows) {
  Message m = textFrom(QStringLiteral("peer"));
  // The counts cover a tie and a zero: "a" and "c" both have 3 and keep their given order, "b"
  // follows with 1, and "d" with 0 is left out.
  m.reactions = {{"a", 3, false}, {"b", 1, true}, {"c", 3, false}, {"d", 0, false}};
  QStringList order;
  for (const MessageReaction& r : reactionCounts(m)) order << r.emoji;
  EXPECT_EQ(order, QStringList({"a", "c", "b"}));
  EXPECT_EQ(myReaction(m), QStringLiteral("b"));

  const QList<MessageReactor> loaded = {{PersonRef{"u1", "One"}, "c"}, {PersonRef{"u2", "Two"}, "a"},
                                        {PersonRef{kMeId, "Me"}, "b"}, {PersonRef{"u3", "Three"}, "gone"},
                                        {PersonRef{"u4", "Four"}, "a"}};
  QStringList rows;
  // My reaction is in the summary and also in the loaded list, yet it must give one row. The
  // others follow the order a, c, b, so u2 and u4 come before u1 although u1 was loaded first.
  for (const MessageReactor& r : whoReactedRows(reactionCounts(m), loaded, kMeId, std::nullopt)) {
    rows << r.person.id + ":" + r.emoji;
  }
  // Mine first (from the summary), then others grouped in the counts' order; unknown emojis hidden.
  EXPECT_EQ(rows, QStringList({"me:b", "u2:a", "u4:a", "u1:c"}));
  // The filter applies to my row too: mine is "b", so only u2 and u4 remain.
  EXPECT_EQ(whoReactedRows(reactionCounts(m), loaded, kMeId, QStringLiteral("a")).size(), 2);

  // My own change never asks for a reload; someone else's does.
  const QList<MessageReaction> summary = {{"a", 2, false}, {"c", 1, false}, {"b", 1, true}};
  // The two slices skip index 3, the "gone" reactor. Without my own "b", the rest hold two "a" and
  // one "c", just what the summary says once my reaction is taken off its "b" count.
  EXPECT_TRUE(WhoReacted::othersMatch(summary, loaded.mid(0, 3) + loaded.mid(4), kMeId));
  // Three people on "a" against two loaded means that somebody else reacted, so the lists no
  // longer match.
  const QList<MessageReaction> another = {{"a", 3, false}, {"c", 1, false}, {"b", 1, true}};
  EXPECT_FALSE(WhoReacted::othersMatch(another, loaded.mid(0, 3) + loaded.mid(4), kMeId));
}

TEST(MessageActionsTest, HighlightsAreRangesOfTheSearchableTextAcrossEmojiAndFolding) {
  Message m = textFrom(kMeId);
  // "😀" is two UTF-16 units; folding ignores case and accents.
  m.content = TextContent{QString::fromUtf8("😀 Café and CAFE")};
  const ThreadHighlight mark{QStringLiteral("cafe"), std::nullopt};
  const QList<TlTextRange> ranges = highlightsIn(m, mark);
  ASSERT_EQ(ranges.size(), 2);
  // The emoji takes units 0 and 1 and the space unit 2, so "Café" starts at 3 and its exclusive
  // end is 7. " and " fills 7 to 11, which puts "CAFE" at 12 to 16.
  EXPECT_EQ(ranges[0], (TlTextRange{3, 7}));
  EXPECT_EQ(ranges[1], (TlTextRange{12, 16}));
  EXPECT_TRUE(highlightsIn(m, std::nullopt).isEmpty());

  // A file's caption matches after the file name and the line feed.
  Message file = textFrom(kMeId);
  Attachment attachment;
  attachment.fileName = QStringLiteral("notes.pdf");
  file.content = FileContent{attachment, QStringLiteral("see notes")};
  const QList<TlTextRange> inFile = highlightsIn(file, ThreadHighlight{QStringLiteral("see"), std::nullopt});
  ASSERT_EQ(inFile.size(), 1);
  // "notes.pdf" is nine units long and the line feed sits at index 9, so the caption begins at 10.
  EXPECT_EQ(inFile[0].start, 10);
  Message voice = textFrom(kMeId);
  voice.content = VoiceContent{};
  EXPECT_TRUE(highlightsIn(voice, mark).isEmpty());
}

}  // namespace
}  // namespace talvio
