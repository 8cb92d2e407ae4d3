// How call times and history rows are written.

#include "features/calls/application/call_actions.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Below one hour the timer has two padded fields. At 60min it switches to three, with the hour
// unpadded, so 59:59 is followed by 1:00:00. A negative elapsed time is clamped, so -5s reads
// 00:00.
TEST(CallLabelsTest, TimersAndDurations) {
  const std::vector<std::pair<std::chrono::seconds, QString>> timers{
      {7s, QStringLiteral("00:07")},     {59min + 59s, QStringLiteral("59:59")}, {60min, QStringLiteral("1:00:00")},
      {-5s, QStringLiteral("00:00")},    {12h, QStringLiteral("12:00:00")},      {1h + 2min + 3s, QStringLiteral("1:02:03")}};
  for (const auto& [elapsed, text] : timers) EXPECT_EQ(formatCallTimer(elapsed), text) << text.toStdString();
  const AppLocalizations& texts = AppLocalizations::english();
  // History lengths are in whole minutes, so 59s gets words of its own, and a zero minute part is
  // dropped: 2h is "2 h", not "2 h 0 min".
  EXPECT_EQ(formatCallHistoryDuration(59s, texts), QStringLiteral("Under 1 min"));
  EXPECT_EQ(formatCallHistoryDuration(5min, texts), QStringLiteral("5 min"));
  EXPECT_EQ(formatCallHistoryDuration(2h, texts), QStringLiteral("2 h"));
  EXPECT_EQ(formatCallHistoryDuration(2h + 5min, texts), QStringLiteral("2 h 5 min"));
}

TEST(CallLabelsTest, HistoryRowsSayDirectionWhenAndOutcome) {
  const AppLocalizations& texts = AppLocalizations::english();
  // A fixed now makes "Today" and "Yesterday" independent of the day the test runs.
  const QDateTime now(QDate(2026, 5, 14), QTime(18, 0), Qt::LocalTime);
  CallHistoryEntry entry{QStringLiteral("c1"), QStringLiteral("user-anna"), QStringLiteral("Anna"),
                         CallMedia::voice,     CallDirection::outgoing,      CallResult::missed,
                         QDateTime(QDate(2026, 5, 14), QTime(14, 5), Qt::LocalTime), std::nullopt, std::nullopt};
  // The last argument picks the 24-hour clock; with false, 9:30 gets AM. An outgoing missed call
  // reads "No answer", an incoming one "Missed".
  EXPECT_EQ(callHistoryDetail(entry, texts, now, true), QStringLiteral("Outgoing · Today, 14:05 · No answer"));
  entry.direction = CallDirection::incoming;
  entry.time = QDateTime(QDate(2026, 5, 13), QTime(9, 30), Qt::LocalTime);
  EXPECT_EQ(callHistoryDetail(entry, texts, now, false), QStringLiteral("Missed · Yesterday, 9:30 AM"));
  entry.result = CallResult::answered;
  // 65s is cut to full minutes and reads "1 min".
  entry.length = 65s;
  entry.time = QDateTime(QDate(2026, 5, 6), QTime(9, 30), Qt::LocalTime);
  EXPECT_EQ(callHistoryDetail(entry, texts, now, true), QStringLiteral("Incoming · 6 May, 09:30 · 1 min"));
  // The year is written because 2025 differs from the 2026 of now; 6 May 2026 above goes without
  // it.
  entry.time = QDateTime(QDate(2025, 5, 6), QTime(9, 30), Qt::LocalTime);
  EXPECT_EQ(callHistoryDetail(entry, texts, now, true), QStringLiteral("Incoming · 6 May 2025, 09:30 · 1 min"));
}

}  // namespace
}  // namespace talvio
