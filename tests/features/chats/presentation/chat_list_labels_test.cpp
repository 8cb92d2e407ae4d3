/*
 * Checks the two texts of a chat list row against fixed English output: the time label, which
 * depends on the calendar distance from now, and the one-line preview, which depends on the
 * content, the sender and whether the chat is a group.
 */
#include "features/chats/presentation/chat_list/chat_list_labels.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const AppLocalizations& en() { return AppLocalizations::english(); }

QDateTime local(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime); }

TEST(ChatListLabelsTest, TimesByCalendarDay) {
  // Days are counted by date, not by elapsed hours. 23:59 yesterday is nine hours back yet shows
  // Mon, and 3 March at 9:30, just under seven full days back, already shows its date. Another
  // year adds the year, and a time tomorrow shows as a clock time.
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
  // Runs of spaces and line breaks collapse to one space.
  entry.lastContent = TextContent{QStringLiteral("hi  \n there")};
  EXPECT_EQ(chatListPreview(entry, en()), "hi there");
  entry.isGroup = true;
  entry.sentByMe = true;
  EXPECT_EQ(chatListPreview(entry, en()), "You: hi there");
  entry.sentByMe = false;
  // Only the first word of the trimmed name is used.
  entry.lastSender = PersonRef{QStringLiteral("u"), QStringLiteral("  Ana Lee")};
  EXPECT_EQ(chatListPreview(entry, en()), "Ana: hi there");
  entry.lastSender = PersonRef{QStringLiteral("u"), QStringLiteral("  ")};
  EXPECT_EQ(chatListPreview(entry, en()), "Unknown: hi there");
  // A system line names its own actors.
  entry.lastContent = SystemContent{MemberLeftEvent{PersonRef{QStringLiteral("b"), QStringLiteral("Bo")}}};
  EXPECT_EQ(chatListPreview(entry, en()), "Bo left the group");
  entry.lastContent.reset();
  EXPECT_EQ(chatListPreview(entry, en()), "No messages yet");
}

}  // namespace
}  // namespace talvio
