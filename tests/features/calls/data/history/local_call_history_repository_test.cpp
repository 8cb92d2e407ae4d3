// The in-memory call history over a call log and session resets.

#include "core/utils/reactive/stream_controller.h"
#include "features/calls/data/history/local_call_history_repository.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Only the fields that matter to order and counting vary. The minute is the minute past 10:00 UTC
// on one fixed day, so a larger one means a newer call.
CallHistoryEntry entry(const QString& id, CallDirection direction, CallResult result, int minute) {
  return CallHistoryEntry{id,
                          QStringLiteral("user-anna"),
                          QStringLiteral("Anna"),
                          CallMedia::voice,
                          direction,
                          result,
                          QDateTime(QDate(2026, 5, 1), QTime(10, minute), Qt::UTC),
                          std::nullopt,
                          QStringLiteral("chat-anna")};
}

class LocalCallHistoryRepositoryTest : public ::testing::Test {
 protected:
  // Subscribes before any test adds an entry, so counts also records the value delivered on
  // listening.
  LocalCallHistoryRepositoryTest() {
    subscriptions += repository.watchHistory().listen([this](const QList<CallHistoryEntry>& list) {
      history = list;
    });
    subscriptions += repository.watchMissedCount().listen([this](int count) { counts.push_back(count); });
  }
  QStringList ids() const {
    QStringList out;
    for (const auto& e : history) out << e.id;
    return out;
  }

  // The order of these members matters. The two controllers come before the repository, which
  // takes their streams when it is built, and the subscriptions come last, so they are destroyed
  // before the list and counts that their callbacks write to.
  StreamController<CallHistoryEntry> log;
  StreamController<bool> resets;
  LocalCallHistoryRepository repository{log.stream(), resets.stream()};
  QList<CallHistoryEntry> history;
  std::vector<int> counts;
  SubscriptionBag subscriptions;
};

TEST_F(LocalCallHistoryRepositoryTest, EntriesAreOnePerCallNewestFirstAndCountUnseenMissedCalls) {
  // Listening alone delivers the current count, zero, before any call is logged.
  ASSERT_EQ(counts, std::vector<int>{0});
  log.add(entry(QStringLiteral("a"), CallDirection::incoming, CallResult::missed, 10));
  log.add(entry(QStringLiteral("old"), CallDirection::outgoing, CallResult::missed, 1));
  // Has the same time as "a" but arrives later. The expected order same, a, old shows that the
  // later arrival goes first on a tie.
  log.add(entry(QStringLiteral("same"), CallDirection::outgoing, CallResult::answered, 10));
  EXPECT_EQ(ids(), (QStringList{QStringLiteral("same"), QStringLiteral("a"), QStringLiteral("old")}));
  // The outgoing missed call does not count; the same missed call again does not either.
  log.add(entry(QStringLiteral("a"), CallDirection::incoming, CallResult::missed, 10));
  // Four entries were logged but only two counts arrived, so an unchanged count is not sent again.
  EXPECT_EQ(counts, (std::vector<int>{0, 1}));
  ASSERT_TRUE(resultOf(repository.markMissedSeen()).ok());
  // Once seen, a missed call stays seen even when the log repeats it.
  log.add(entry(QStringLiteral("a"), CallDirection::incoming, CallResult::missed, 10));
  EXPECT_EQ(counts.back(), 0);
  // A later entry for the same call replaces the earlier one.
  log.add(entry(QStringLiteral("b"), CallDirection::incoming, CallResult::missed, 20));
  // The missed version of "b" raised the count to one; its answered replacement takes it back to
  // zero without adding a fifth entry.
  log.add(entry(QStringLiteral("b"), CallDirection::incoming, CallResult::answered, 20));
  EXPECT_EQ(history.size(), 4);
  EXPECT_EQ(history.front().result, CallResult::answered);
  EXPECT_EQ(counts.back(), 0);
}

TEST_F(LocalCallHistoryRepositoryTest, DeletedEntriesStayGoneUntilTheSessionChanges) {
  log.add(entry(QStringLiteral("a"), CallDirection::incoming, CallResult::missed, 10));
  ASSERT_EQ(counts.back(), 1);
  // Removing an unknown id reports notFound and must leave "a" in place for the removal below.
  EXPECT_EQ(resultOf(repository.remove(QStringLiteral("nope"))).err()->failure, AppFailure::notFound());
  ASSERT_TRUE(resultOf(repository.remove(QStringLiteral("a"))).ok());
  EXPECT_TRUE(history.isEmpty());
  EXPECT_EQ(counts.back(), 0);
  // The removed id is remembered, so the log repeating it does not bring the entry back.
  log.add(entry(QStringLiteral("a"), CallDirection::incoming, CallResult::missed, 10));
  EXPECT_TRUE(history.isEmpty());

  // A reset also forgets the removed ids, so "a" can be logged again.
  resets.add(true);
  log.add(entry(QStringLiteral("a"), CallDirection::incoming, CallResult::missed, 10));
  EXPECT_EQ(ids(), QStringList{QStringLiteral("a")});
  // A reset carrying false empties the history and the missed count too.
  resets.add(false);
  EXPECT_TRUE(history.isEmpty());
  EXPECT_EQ(counts.back(), 0);

  // A new listener gets the current list first.
  QList<CallHistoryEntry> seen{entry(QStringLiteral("x"), CallDirection::incoming, CallResult::missed, 1)};
  // The list starts with a dummy entry, so finding it empty proves that the listener was called at
  // once with the current empty history.
  Subscription late = repository.watchHistory().listen([&](const QList<CallHistoryEntry>& list) { seen = list; });
  EXPECT_TRUE(seen.isEmpty());
}

}  // namespace
}  // namespace talvio
