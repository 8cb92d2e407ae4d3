// The pure rules of the conversation: labels, mentions, the typing pace and
// the small state holders.

#include "core/di/di.h"
#include "features/chats/domain/chat.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/link_target.h"
#include "features/messages/application/mentions.h"
#include "features/messages/application/message_labels.h"
#include "features/messages/application/typing_signal.h"
#include "features/messages/domain/attachment.h"
#include "features/people/domain/person.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace talvio {
namespace {

using namespace std::chrono_literals;

const AppLocalizations& texts() { return AppLocalizations::english(); }

TEST(MessageLabelsTest, SizesAndDurations) {
  const std::vector<std::pair<qint64, QString>> sizes{{1023, "1023 B"},     {1024, "1 KB"},       {1535, "1 KB"},
                                                      {1536, "2 KB"},       {1048575, "1024 KB"}, {1048576, "1.0 MB"},
                                                      {13107200, "12.5 MB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatFileSize(bytes), text) << bytes;
  EXPECT_EQ(formatMediaDuration(7s), "0:07");
  EXPECT_EQ(formatMediaDuration(59min + 59s), "59:59");
  EXPECT_EQ(formatMediaDuration(1h), "1:00:00");
  EXPECT_EQ(formatMediaDuration(1h + 2min + 3s), "1:02:03");

  Attachment file;
  file.sizeBytes = 15 * 1024;
  for (const auto& [name, details] : std::vector<std::pair<QString, QString>>{
           {"backup.tar", "TAR · 15 KB"}, {"notes.", "15 KB"}, {"README", "15 KB"}, {"photo.jpeg", "JPEG · 15 KB"}}) {
    file.fileName = name;
    EXPECT_EQ(fileDetails(file), details) << name.toStdString();
  }
}

TEST(MessageLabelsTest, Previews) {
  Attachment image;
  image.mimeType = "image/png";
  Attachment video;
  video.mimeType = "video/mp4";
  EXPECT_EQ(messagePreviewText(ImageContent{image, QString("   ")}, texts()), "Photo");
  EXPECT_EQ(messagePreviewText(ImageContent{image, QString(" hi ")}, texts()), "Photo ·  hi ");
  EXPECT_EQ(messagePreviewText(VoiceContent{{}, 0us, {}}, texts()), "Voice message");
  EXPECT_EQ(messagePreviewText(VoiceContent{{}, 65s, {}}, texts()), "Voice message · 1:05");
  EXPECT_EQ(messagePreviewText(AlbumContent{{image, image, video}, std::nullopt}, texts()), "3 photos and videos");
  EXPECT_EQ(messagePreviewText(AlbumContent{{video}, std::nullopt}, texts()), "1 video");
  EXPECT_EQ(messagePreviewText(StickerContent{}, texts()), "Sticker");

  const CallLogContent answered59{CallMedia::voice, CallResult::answered, 59s};
  const CallLogContent answered61{CallMedia::voice, CallResult::answered, 61s};
  const CallLogContent answered179{CallMedia::voice, CallResult::answered, 179s};
  const CallLogContent missed{CallMedia::video, CallResult::missed, std::nullopt};
  EXPECT_EQ(callLogText(answered59, texts()), "Voice call");
  EXPECT_EQ(callLogText(answered61, texts()), "Voice call · 1 min");
  EXPECT_EQ(callLogText(answered179, texts()), "Voice call · 2 min");
  EXPECT_EQ(callLogText(missed, texts()), "Missed video call");
  EXPECT_EQ(callLogText(missed, texts(), true), "Video call · No answer");

  const PersonRef actor{"u1", "Bo"};
  EXPECT_EQ(systemEventText(MembersAddedEvent{actor, {{"a", "Ann"}, {"b", " "}, {"c", "Cy"}}, false}, texts()),
            "Bo added Ann, Unknown and Cy");
  EXPECT_EQ(systemEventText(RoleChangedEvent{actor, {"m", "Max"}, GroupRole::admin, true, true}, texts()),
            "Max is now the owner");
  EXPECT_EQ(systemEventText(OtherSystemEvent{}, texts()), "This chat was updated");
}

TEST(MessageLabelsTest, SenderName) {
  Chat direct;
  direct.kind = DirectChatKind{"peer", "Peer Name", std::nullopt};
  Person known;
  known.name = "Known";
  Person blank;
  EXPECT_EQ(senderNameIn(&direct, "peer", &known), "Known");
  EXPECT_EQ(senderNameIn(&direct, "peer", &blank), "Peer Name");
  EXPECT_EQ(senderNameIn(&direct, "other", nullptr), "");
  EXPECT_EQ(senderNameIn(nullptr, "peer", nullptr), "");
}

MentionFieldValue caretAt(const QString& text, qsizetype caret) { return {text, caret, caret}; }

TEST(MentionRulesTest, ActiveQuery) {
  EXPECT_EQ(activeMentionQuery(caretAt("@", 1)), (MentionQuery{0, 1, ""}));
  EXPECT_EQ(activeMentionQuery(caretAt("hi (@an", 7)), (MentionQuery{4, 7, "an"}));
  EXPECT_EQ(activeMentionQuery(caretAt("mail a@b", 8)), std::nullopt);
  EXPECT_EQ(activeMentionQuery(caretAt("@an na", 6)), std::nullopt);
  EXPECT_EQ(activeMentionQuery(MentionFieldValue{"@ann", 1, 3}), std::nullopt);
  const QString long64 = "@" + QString(64, 'a');
  EXPECT_EQ(activeMentionQuery(caretAt(long64, long64.size())), (MentionQuery{0, 65, QString(64, 'a')}));
  const QString long65 = "@" + QString(65, 'a');
  EXPECT_EQ(activeMentionQuery(caretAt(long65, long65.size())), std::nullopt);
}

TEST(MentionRulesTest, OrderingAndInsertion) {
  QStringList names{"Jojo Smith", "Anna Jones", "Bo Majo"};
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return compareMentionMatches(a, b, "jo") < 0; });
  EXPECT_EQ(names, (QStringList{"Jojo Smith", "Anna Jones", "Bo Majo"}));

  const auto atEnd = insertMention(caretAt("hi @an", 6), MentionQuery{3, 6, "an"}, " Anna Lee ");
  EXPECT_EQ(atEnd.text, "hi @Anna Lee ");
  EXPECT_EQ(atEnd.selectionEnd, atEnd.text.size());
  const auto beforeSpace = insertMention(caretAt("@an there", 3), MentionQuery{0, 3, "an"}, "Anna");
  EXPECT_EQ(beforeSpace.text, "@Anna there");
  EXPECT_EQ(beforeSpace.selectionStart, 6);
}

TEST(MentionRulesTest, Resolving) {
  const MentionNames names{{"me", "Alex Morgan"}, {"ann", "Anna Lee"}, {"bob", "Bob Stone"}};
  // First names count only for picked people; the user never mentions themself.
  EXPECT_EQ(resolveMentions(u"@Anna hi", {}, QString("me"), names, {}), std::set<QString>{});
  EXPECT_EQ(resolveMentions(u"@Anna hi", {"ann"}, QString("me"), names, {}), std::set<QString>{"ann"});
  EXPECT_EQ(resolveMentions(u"@Bob Stone and @Alex Morgan", {}, QString("me"), names, {}), std::set<QString>{"bob"});
  EXPECT_EQ(resolveMentions(u"@anna lee", {"ann"}, QString("me"), names, {}), std::set<QString>{});
  EXPECT_EQ(resolveMentions(u"(@Bob)", {}, QString("me"), names, {"bob"}), std::set<QString>{"bob"});
}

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
  typing.textChanged(false);
  typing.stop();
  EXPECT_EQ(sent, (QList<bool>{true, true, false, true, false}));
}

TEST(LinkTargetTest, OpensOnlyWebAndMailLinksShowingTheHostFirst) {
  const auto web = safeLinkTarget("https://example.com/a?b=1");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->host, "example.com");
  const auto disguised = safeLinkTarget("https://bank.example@evil.test/login");
  ASSERT_TRUE(disguised);
  EXPECT_EQ(disguised->host, "evil.test");
  const auto mail = safeLinkTarget("mailto:ann@example.com");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->host, "ann@example.com");
  EXPECT_EQ(safeLinkTarget("www.example.com")->url.scheme(), "https");
  for (const QString refused : {"javascript:alert(1)", "file:///etc/passwd", "ftp://example.com/x", "data:text/html,hi",
                                "talvio://open", "http://", "mailto:nobody"}) {
    EXPECT_EQ(safeLinkTarget(refused), std::nullopt) << refused.toStdString();
  }
}

TEST(LinkTargetTest, FindsLinksWithoutTrailingPunctuation) {
  const QString text = "See https://a.test/x, then (www.b.test). Note: javascript:alert(1) and a@b.c";
  QStringList found;
  for (const auto& [start, end] : findLinks(text)) found << text.mid(start, end - start);
  EXPECT_EQ(found, (QStringList{"https://a.test/x", "www.b.test", "javascript:alert(1"}));
}

TEST(ConversationStateTest, JumpPaneAndFocusHolders) {
  ProviderContainer container;
  auto jump = container.read(chatJumpProvider("c1").notifier());
  const JumpRequest first = jump->jumpTo("m1");
  const JumpRequest second = jump->jumpTo("m1");
  EXPECT_NE(first, second);
  EXPECT_EQ(second.serial, 2);
  jump->done(first);
  EXPECT_EQ(container.read(chatJumpProvider("c1")), second);
  jump->done(second);
  EXPECT_EQ(container.read(chatJumpProvider("c1")), std::nullopt);

  auto pane = container.read(detailsPaneProvider.notifier());
  int changes = 0;
  auto listening = container.listen(detailsPaneProvider, [&changes](const DetailsPaneState&) { ++changes; });
  pane->close();
  EXPECT_EQ(changes, 0);
  pane->showPerson("c1", "u1");
  EXPECT_EQ(container.read(detailsPaneProvider).personIn("c1"), QString("u1"));
  EXPECT_EQ(container.read(detailsPaneProvider).personIn("c2"), std::nullopt);
  EXPECT_EQ(pane->back(), (DetailsPaneState{true, std::nullopt}));
  pane->showPerson("c1", "u1");
  EXPECT_EQ(pane->toggle(), DetailsPaneState{});

  auto focus = container.read(composerFocusRequestProvider.notifier());
  focus->request("A");
  EXPECT_FALSE(focus->take("B"));
  EXPECT_TRUE(focus->take("A"));
  EXPECT_FALSE(focus->take("A"));
}

}  // namespace
}  // namespace talvio
