#include "core/network/connection_monitor.h"
#include "features/people/data/presence/presence_hub.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);

Presence offline(const QString& id, int minutesAgo) { return Presence{id, false, kBase.addSecs(-60 * minutesAgo)}; }
Presence online(const QString& id) { return Presence{id, true, std::nullopt}; }

// A hub whose lookups answer from a table the test fills; a lookup can run
// something "while the poll is in flight".
class PresenceHubTest : public ::testing::Test {
 protected:
  void TearDown() override { hub->dispose(); }

  struct Watch {
    QList<PresenceMap> seen;
    Subscription subscription;
    const PresenceMap& last() const { return seen.last(); }
  };

  std::unique_ptr<Watch> watch(QStringList ids) {
    auto w = std::make_unique<Watch>();
    w->subscription =
        hub->watch(std::move(ids)).listen([seen = &w->seen](const PresenceMap& map) { seen->append(map); });
    settle();
    return w;
  }

  void settle() {
    clock.flush();
    processEventsUntil([] { return false; }, 20ms);
  }

  void poll() {
    clock.advance(PresenceHub::interval);
    settle();
  }

  FakeClock clock{kBase};
  std::shared_ptr<ApiConnectionMonitor> monitor = std::make_shared<ApiConnectionMonitor>(clock);
  std::shared_ptr<ValueForegroundSignal> live = std::make_shared<ValueForegroundSignal>(true);
  QHash<QString, Result<Presence>> answers;
  QStringList lookups;
  std::function<void(const QString&)> duringLookup;
  QList<int> batchSizes;
  // Each batch answers per id from the table: unknown ids are left out, and
  // the batch fails only when none of its ids could be read.
  std::shared_ptr<PresenceHub> hub = std::make_shared<PresenceHub>(
      [this](QStringList ids) -> QCoro::Task<Result<PresenceMap>> {
        batchSizes.append(int(ids.size()));
        PresenceMap found;
        std::optional<AppFailure> failure;
        for (const QString& id : ids) {
          lookups.append(id);
          if (duringLookup) duringLookup(id);
          const Result<Presence> answer = answers.value(id, Err{AppFailure::notFound()});
          if (const auto* ok = answer.ok()) {
            found.insert(id, ok->value);
          } else if (!answer.err()->failure.is<AppFailureNotFound>() && !failure) {
            failure = answer.err()->failure;
          }
        }
        if (found.isEmpty() && failure) co_return Err{*failure};
        co_return Ok{found};
      },
      monitor, live, nullptr, &clock);
};

TEST_F(PresenceHubTest, AnEventDuringAPollOutlivesItAndAnOlderOneGivesWayToTheNextPoll) {
  answers.insert("u1", Ok{offline("u1", 10)});
  auto w = watch({"u1"});
  ASSERT_FALSE(w->seen.isEmpty());
  EXPECT_EQ(w->last().value("u1"), offline("u1", 10));

  // Online by event, with a last-seen time that an online user never shows.
  hub->apply(PresenceEvent{"u1", true, kBase});
  EXPECT_EQ(w->last().value("u1"), online("u1"));

  // The backend still says offline when polled, but an event lands while the
  // poll runs: the later event wins over the poll, the earlier one does not.
  duringLookup = [this](const QString&) { hub->apply(PresenceEvent{"u1", false, kBase.addSecs(-60)}); };
  poll();
  duringLookup = {};
  EXPECT_EQ(w->last().value("u1"), offline("u1", 1));

  // The next poll has seen the user after that event: its value stands.
  answers.insert("u1", Ok{online("u1")});
  poll();
  EXPECT_EQ(w->last().value("u1"), online("u1"));
  answers.insert("u1", Ok{offline("u1", 0)});
  poll();
  EXPECT_EQ(w->last().value("u1"), offline("u1", 0));
}

TEST_F(PresenceHubTest, FailedLookupsLeaveUsersOutAndAFullyFailedPollKeepsTheLastMap) {
  answers.insert("u1", Ok{online("u1")});
  answers.insert("u2", Ok{offline("u2", 5)});
  auto w = watch({"u1", "u2", "gone"});
  EXPECT_EQ(w->last(), (PresenceMap{{"u1", online("u1")}, {"u2", offline("u2", 5)}}));

  answers.insert("u2", Err{AppFailure::network()});
  poll();
  EXPECT_EQ(w->last(), (PresenceMap{{"u1", online("u1")}}));

  const int emitted = int(w->seen.size());
  answers.insert("u1", Err{AppFailure::network()});
  hub->apply(PresenceEvent{"u2", true, std::nullopt});
  poll();
  // Every lookup failed: the last map stays, with the event on top.
  EXPECT_EQ(w->last(), (PresenceMap{{"u1", online("u1")}, {"u2", online("u2")}}));
  EXPECT_EQ(int(w->seen.size()), emitted + 1);
}

TEST_F(PresenceHubTest, NewListenersGetTheViewAtOnceAndPollOnlyForNewIds) {
  answers.insert("u1", Ok{online("u1")});
  answers.insert("u2", Ok{offline("u2", 3)});
  auto first = watch({"u1"});
  ASSERT_EQ(lookups, (QStringList{"u1"}));

  auto same = watch({"u1"});
  EXPECT_EQ(same->seen.first(), (PresenceMap{{"u1", online("u1")}}));
  EXPECT_EQ(lookups, (QStringList{"u1"}));

  auto wider = watch({"u1", "u2"});
  EXPECT_EQ(wider->seen.first(), (PresenceMap{{"u1", online("u1")}}));
  EXPECT_EQ(wider->last(), (PresenceMap{{"u1", online("u1")}, {"u2", offline("u2", 3)}}));
  EXPECT_EQ(lookups, (QStringList{"u1", "u2"})) << "only the new id is asked for";

  // A view that watches anew with one more id (its list grew) asks for that
  // one only, though its old watch ended first.
  first.reset();
  same.reset();
  wider.reset();
  answers.insert("u3", Ok{online("u3")});
  auto grown = watch({"u1", "u2", "u3"});
  EXPECT_EQ(grown->last(), (PresenceMap{{"u1", online("u1")}, {"u2", offline("u2", 3)}, {"u3", online("u3")}}));
  EXPECT_EQ(lookups, (QStringList{"u1", "u2", "u3"}));
  // The next poll asks for everyone watched.
  poll();
  EXPECT_EQ(lookups, (QStringList{"u1", "u2", "u3", "u1", "u2", "u3"}));

  // A reconnection polls early only once the last poll is an interval old.
  lookups.clear();
  hub->refreshAfterReconnect();
  settle();
  EXPECT_TRUE(lookups.isEmpty());
  clock.advance(PresenceHub::interval - 1s);
  hub->refreshAfterReconnect();
  settle();
  EXPECT_TRUE(lookups.isEmpty());
}

TEST_F(PresenceHubTest, ManyWatchedUsersAreLookedUpInBatchesAndOneFailedBatchLeavesOnlyItsUsersOut) {
  QStringList ids;
  for (int i = 0; i < 450; ++i) {
    const QString id = QStringLiteral("u%1").arg(i);
    ids.append(id);
    answers.insert(id, Ok{online(id)});
  }
  auto w = watch(ids);
  ASSERT_FALSE(w->seen.isEmpty());
  EXPECT_EQ(batchSizes, (QList<int>{200, 200, 50}));
  EXPECT_EQ(w->last().size(), 450);

  // Every user of the second batch fails: the others still update.
  for (int i = 200; i < 400; ++i) answers.insert(ids[i], Err{AppFailure::network()});
  answers.insert(ids[0], Ok{offline(ids[0], 2)});
  poll();
  EXPECT_EQ(w->last().size(), 250);
  EXPECT_EQ(w->last().value(ids[0]), offline(ids[0], 2));
  EXPECT_FALSE(w->last().contains(ids[200]));
}

TEST_F(PresenceHubTest, EventsCountOnlyForWatchedUsersAndReachListenersBeforeAnyPoll) {
  // In the background nothing is polled, but events still show.
  live->setForeground(false);
  hub->apply(PresenceEvent{"u1", true, std::nullopt});
  auto w = watch({"u1"});
  EXPECT_TRUE(w->seen.isEmpty());
  hub->apply(PresenceEvent{"u1", false, kBase});
  EXPECT_EQ(w->last(), (PresenceMap{{"u1", Presence{"u1", false, kBase}}}));
  EXPECT_TRUE(lookups.isEmpty());

  // An empty set never polls.
  QList<PresenceMap> none;
  auto sub = hub->watch({}).listen([&](const PresenceMap& map) { none.append(map); });
  EXPECT_EQ(none, (QList<PresenceMap>{PresenceMap{}}));
}

}  // namespace
}  // namespace talvio
