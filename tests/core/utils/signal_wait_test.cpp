#include "core/utils/signal_wait.h"

#include "support/eventually.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QPointer>
#include <QSignalMapper>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

struct SignalWaitRecord {
  std::vector<std::optional<int>> seen;
  bool ended = false;
};

// Waits twice in a row for the mapper's signal, as a connect loop waits for one
// state change after another.
QCoro::Task<> waitTwice(QPointer<QSignalMapper> sender, std::optional<std::chrono::milliseconds> timeout,
                        std::shared_ptr<SignalWaitRecord> record) {
  for (int i = 0; i < 2; ++i) {
    if (timeout) {
      auto waiting = awaitSignal(sender.data(), &QSignalMapper::mappedInt, *timeout);
      record->seen.push_back(co_await std::move(waiting));
    } else {
      auto waiting = awaitSignal(sender.data(), &QSignalMapper::mappedInt);
      record->seen.push_back(co_await std::move(waiting));
    }
  }
  record->ended = true;
}

// Two emissions before the queued delivery of the first: the first ends the
// first wait, and the second, queued before the next wait began, must not end
// that one (nor resume the first wait's finished frame).
TEST(SignalWait, AnEmissionQueuedForAnEndedWaitReachesNoLaterWait) {
  QSignalMapper sender;
  auto record = std::make_shared<SignalWaitRecord>();
  auto running = waitTwice(&sender, std::nullopt, record);
  Q_EMIT sender.mappedInt(1);
  Q_EMIT sender.mappedInt(2);
  ASSERT_EVENTUALLY(!record->seen.empty());
  EXPECT_EQ(record->seen[0], 1);
  // Give the stale delivery every chance to arrive.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(record->seen.size(), 1u);

  Q_EMIT sender.mappedInt(3);
  ASSERT_EVENTUALLY(record->ended);
  EXPECT_EQ(record->seen[1], 3);
}

// A time-out that passes in the same turn as an emission: whichever the loop
// delivers first ends the wait, and the other is dropped.
TEST(SignalWait, ATimeOutRacingAnEmissionEndsTheWaitOnce) {
  for (int round = 0; round < 20; ++round) {
    QSignalMapper sender;
    auto record = std::make_shared<SignalWaitRecord>();
    auto running = waitTwice(&sender, 0ms, record);
    Q_EMIT sender.mappedInt(1);
    ASSERT_EVENTUALLY(record->ended);
    ASSERT_EQ(record->seen.size(), 2u);
    EXPECT_TRUE(record->seen[0] == std::nullopt || record->seen[0] == 1);
    // The second wait began after the emission: only its time-out ends it.
    EXPECT_EQ(record->seen[1], std::nullopt);
  }
}

TEST(SignalWait, ASenderDestroyedOrGoneEndsTheWaitEmpty) {
  auto sender = std::make_unique<QSignalMapper>();
  auto record = std::make_shared<SignalWaitRecord>();
  auto running = waitTwice(sender.get(), std::nullopt, record);
  sender.reset();
  // The first wait ends empty; the second begins on a gone sender and ends at once.
  ASSERT_EVENTUALLY(record->ended);
  EXPECT_EQ(record->seen, (std::vector<std::optional<int>>{std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace talvio
