#include "features/chats/presentation/chat_list/chat_list_labels.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace {

using namespace std::chrono_literals;

const AppLocalizations& en() { return AppLocalizations::english(); }

QDateTime local(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime); }

TEST(ChatListLabelsTest, TimesByCalendarDay) {
  const QDateTime now = local(2026, 3, 10, 9, 0);
  struct Case {
    QDateTime at;
    bool use24;
    QString label;
  };
  for (const Case& c :
       {Case{local(2026, 3, 10, 8, 59), true, "08:59"}, Case{local(2026, 3, 10, 8, 59), false, "8:59 AM"},
        Case{local(2026, 3, 9, 23, 59), true, "Mon"}, Case{local(2026, 3, 3, 9, 30), true, "3 Mar"},
        Case{local(2025, 12, 31, 12, 0), true, "31 Dec 2025"}, Case{local(2026, 3, 11, 7, 5), true, "07:05"}}) {
    EXPECT_EQ(chatListTimeLabel(c.at, QStringLiteral("en"), now, c.use24), c.label) << c.at.toString().toStdString();
  }
}

TEST(ChatListLabelsTest, PreviewsNameTheSenderInGroupsOnly) {
  ChatListEntry entry;
  entry.lastContent = TextContent{QStringLiteral("hi  \n there")};
  EXPECT_EQ(chatListPreview(entry, en()), "hi there");
  entry.isGroup = true;
  entry.sentByMe = true;
  EXPECT_EQ(chatListPreview(entry, en()), "You: hi there");
  entry.sentByMe = false;
  entry.lastSender = PersonRef{QStringLiteral("u"), QStringLiteral("  Ana Lee")};
  EXPECT_EQ(chatListPreview(entry, en()), "Ana: hi there");
  entry.lastSender = PersonRef{QStringLiteral("u"), QStringLiteral("  ")};
  EXPECT_EQ(chatListPreview(entry, en()), "Unknown: hi there");
  entry.lastContent.reset();
  EXPECT_EQ(chatListPreview(entry, en()), "No messages yet");
}

TEST(ChatListLabelsTest, ContentKinds) {
  Attachment file;
  file.fileName = QStringLiteral("plan  v2.pdf");
  struct Case {
    MessageContent content;
    QString preview;
  };
  for (const Case& c : {
           Case{ImageContent{Attachment{}, QStringLiteral("   ")}, "Photo"},
           Case{VideoContent{Attachment{}, QStringLiteral("a\nb")}, QString::fromUtf8("Video · a b")},
           Case{FileContent{file, QStringLiteral("caption")}, "plan v2.pdf"},
           Case{VoiceContent{Attachment{}, 65s, {}}, QString::fromUtf8("Voice message · 1:05")},
           Case{CallLogContent{CallMedia::voice, CallResult::answered, std::chrono::seconds(3725)},
                QString::fromUtf8("Voice call · 1:02:05")},
           Case{CallLogContent{CallMedia::video, CallResult::missed, std::chrono::seconds(30)}, "Missed video call"},
           Case{SystemContent{
                    RoleChangedEvent{PersonRef{"a", "Ana"}, PersonRef{"b", "Bo"}, GroupRole::member, false, false}},
                "Ana removed Bo as an admin"},
           Case{SystemContent{
                    RoleChangedEvent{PersonRef{"a", "Ana"}, PersonRef{"b", "Bo"}, GroupRole::member, true, false}},
                "Ana made Bo a member"},
           Case{SystemContent{MembersAddedEvent{
                    PersonRef{"a", "Ana"}, {PersonRef{"b", "Bo"}, PersonRef{"c", " "}, PersonRef{"d", "Di"}}, false}},
                "Ana added Bo, Unknown and Di"},
       }) {
    EXPECT_EQ(contentPreview(c.content, en()), c.preview);
  }
  EXPECT_EQ(formatClockDuration(5s), "0:05");
  EXPECT_EQ(formatClockDuration(754s), "12:34");
}

}  // namespace
}  // namespace talvio
