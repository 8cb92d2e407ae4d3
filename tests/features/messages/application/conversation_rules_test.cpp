// The pure rules of the conversation: mentions, the typing pace and
// the small state holders.

#include "core/di/di.h"
#include "features/chats/domain/chat.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/link_target.h"
#include "features/messages/application/mentions.h"
#include "features/messages/application/typing_signal.h"
#include "features/messages/domain/attachment.h"
#include "features/people/domain/person.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// A caret is a selection whose start and end are the same.
MentionFieldValue caretAt(const QString& text, qsizetype caret) { return {text, caret, caret}; }

// A query holds the index of the "@", the caret and the text between them: in "hi (@an" the "@" is
// at 4 and the caret at 7. There is none when the "@" follows a letter, when a space comes before
// the caret, or when text is selected.
TEST(MentionRulesTest, ActiveQuery) {
  EXPECT_EQ(activeMentionQuery(caretAt("@", 1)), (MentionQuery{0, 1, ""}));
  EXPECT_EQ(activeMentionQuery(caretAt("hi (@an", 7)), (MentionQuery{4, 7, "an"}));
  EXPECT_EQ(activeMentionQuery(caretAt("mail a@b", 8)), std::nullopt);
  EXPECT_EQ(activeMentionQuery(caretAt("@an na", 6)), std::nullopt);
  EXPECT_EQ(activeMentionQuery(MentionFieldValue{"@ann", 1, 3}), std::nullopt);
  // The longest query is 64 characters, so with the "@" the caret stands at 65. One more character
  // and it no longer counts as a mention.
  const QString long64 = "@" + QString(64, 'a');
  EXPECT_EQ(activeMentionQuery(caretAt(long64, long64.size())), (MentionQuery{0, 65, QString(64, 'a')}));
  const QString long65 = "@" + QString(65, 'a');
  EXPECT_EQ(activeMentionQuery(caretAt(long65, long65.size())), std::nullopt);
}

TEST(MentionRulesTest, OrderingAndInsertion) {
  QStringList names{"Jojo Smith", "Anna Jones", "Bo Majo"};
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return compareMentionMatches(a, b, "jo") < 0; });
  // For "jo", a name that starts with it comes first, then one where a later word does, then one
  // that only has it inside a word.
  EXPECT_EQ(names, (QStringList{"Jojo Smith", "Anna Jones", "Bo Majo"}));

  // Replaces positions 3 to 6 with "@" and the trimmed name and adds a space, so the caret ends up
  // after 13 characters, ready for typing on.
  const auto atEnd = insertMention(caretAt("hi @an", 6), MentionQuery{3, 6, "an"}, " Anna Lee ");
  EXPECT_EQ(atEnd.text, "hi @Anna Lee ");
  EXPECT_EQ(atEnd.selectionEnd, atEnd.text.size());
  // The space that is already there is used instead of adding a second one. "@Anna" takes five
  // characters, so the caret lands at 6, just past that space.
  const auto beforeSpace = insertMention(caretAt("@an there", 3), MentionQuery{0, 3, "an"}, "Anna");
  EXPECT_EQ(beforeSpace.text, "@Anna there");
  EXPECT_EQ(beforeSpace.selectionStart, 6);
}

TEST(MentionRulesTest, Resolving) {
  const MentionNames names{{"me", "Alex Morgan"}, {"ann", "Anna Lee"}, {"bob", "Bob Stone"}};
  // First names count only for picked people; the user never mentions themself.
  EXPECT_EQ(resolveMentions(u"@Anna hi", {}, QString("me"), names, {}), std::set<QString>{});
  // The same text now resolves because ann was picked.
  EXPECT_EQ(resolveMentions(u"@Anna hi", {"ann"}, QString("me"), names, {}), std::set<QString>{"ann"});
  // Full names need no picking, and the user's own name is left out even when written in full.
  EXPECT_EQ(resolveMentions(u"@Bob Stone and @Alex Morgan", {}, QString("me"), names, {}), std::set<QString>{"bob"});
  // Letter case matters, even for a picked person.
  EXPECT_EQ(resolveMentions(u"@anna lee", {"ann"}, QString("me"), names, {}), std::set<QString>{});
  // Here nobody was picked, but bob is in the last set, which is enough for a first name to count.
  EXPECT_EQ(resolveMentions(u"(@Bob)", {}, QString("me"), names, {"bob"}), std::set<QString>{"bob"});
}

// The clock runs as follows: true goes out at 0 s, the change at 1 s is too soon to repeat it, the
// one at 3 s sends it again, and five quiet seconds then send false. After that, stop and an
// emptied field have nothing left to end.
TEST(TypingSignalTest, PacesTrueAndEndsWithOneFalse) {
  FakeClock clock;
  QList<bool> sent;
  TypingSignal typing([&sent](bool value) { sent.append(value); }, clock);
  typing.textChanged(false);
  clock.advance(1s);
  typing.textChanged(false);
  EXPECT_EQ(sent, (QList<bool>{true}));
  clock.advance(2s);
  typing.textChanged(false);
  EXPECT_EQ(sent, (QList<bool>{true, true}));
  clock.advance(5s);
  EXPECT_EQ(sent, (QList<bool>{true, true, false}));
  typing.stop();
  typing.textChanged(true);
  EXPECT_EQ(sent, (QList<bool>{true, true, false}));
  // Typing again starts a new round, and stop ends it at once without waiting for the quiet time.
  typing.textChanged(false);
  typing.stop();
  EXPECT_EQ(sent, (QList<bool>{true, true, false, true, false}));
}

TEST(LinkTargetTest, OpensOnlyWebAndMailLinksShowingTheHostFirst) {
  const auto web = safeLinkTarget("https://example.com/a?b=1");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->host, "example.com");
  // Everything before the "@" is user information, so the real host is evil.test and that is what
  // must be shown.
  const auto disguised = safeLinkTarget("https://bank.example@evil.test/login");
  ASSERT_TRUE(disguised);
  EXPECT_EQ(disguised->host, "evil.test");
  const auto mail = safeLinkTarget("mailto:ann@example.com");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->host, "ann@example.com");
  // An address without a scheme gets https.
  EXPECT_EQ(safeLinkTarget("www.example.com")->url.scheme(), "https");
  // Besides other schemes, this covers a web link without a host and a mail link without a full
  // address.
  for (const QString refused : {"javascript:alert(1)", "file:///etc/passwd", "ftp://example.com/x", "data:text/html,hi",
                                "talvio://open", "http://", "mailto:nobody"}) {
    EXPECT_EQ(safeLinkTarget(refused), std::nullopt) << refused.toStdString();
  }
}

TEST(LinkTargetTest, FindsLinksWithoutTrailingPunctuation) {
  const QString text = "See https://a.test/x, then (www.b.test). Note: javascript:alert(1) and a@b.c";
  QStringList found;
  for (const auto& [start, end] : findLinks(text)) found << text.mid(start, end - start);
  // The finder only marks text that looks like a link and does not judge it: the javascript text
  // is found here, while safeLinkTarget refuses that scheme. The comma, full stop and closing
  // brackets stay outside, and so does the bare mail address.
  EXPECT_EQ(found, (QStringList{"https://a.test/x", "www.b.test", "javascript:alert(1"}));
}

TEST(ConversationStateTest, JumpPaneAndFocusHolders) {
  ProviderContainer container;
  auto jump = container.read(chatJumpProvider("c1").notifier());
  const JumpRequest first = jump->jumpTo("m1");
  const JumpRequest second = jump->jumpTo("m1");
  // Each request gets its own serial, so a second jump to the same message still counts as a
  // change.
  EXPECT_NE(first, second);
  EXPECT_EQ(second.serial, 2);
  // Finishing the older request must not clear the newer one that replaced it.
  jump->done(first);
  EXPECT_EQ(container.read(chatJumpProvider("c1")), second);
  jump->done(second);
  EXPECT_EQ(container.read(chatJumpProvider("c1")), std::nullopt);

  auto pane = container.read(detailsPaneProvider.notifier());
  int changes = 0;
  auto listening = container.listen(detailsPaneProvider, [&changes](const DetailsPaneState&) { ++changes; });
  pane->close();
  // Closing a pane that is already closed does not notify listeners.
  EXPECT_EQ(changes, 0);
  pane->showPerson("c1", "u1");
  EXPECT_EQ(container.read(detailsPaneProvider).personIn("c1"), QString("u1"));
  EXPECT_EQ(container.read(detailsPaneProvider).personIn("c2"), std::nullopt);
  // Going back leaves the pane open without the person, whereas toggling an open pane closes it
  // and forgets the person as well.
  EXPECT_EQ(pane->back(), (DetailsPaneState{true, std::nullopt}));
  pane->showPerson("c1", "u1");
  EXPECT_EQ(pane->toggle(), DetailsPaneState{});

  auto focus = container.read(composerFocusRequestProvider.notifier());
  focus->request("A");
  // A request can be taken once, and only under the name it was made for. The failed attempt by
  // "B" leaves it in place for "A".
  EXPECT_FALSE(focus->take("B"));
  EXPECT_TRUE(focus->take("A"));
  EXPECT_FALSE(focus->take("A"));
}

}  // namespace
}  // namespace talvio
