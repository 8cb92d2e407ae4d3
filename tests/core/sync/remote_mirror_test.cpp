/*
 * Drives a mirror that copies a remote stream into a local store, together with the cached stream
 * that screens listen to. A value added to the remote passes through the mirror's write callback
 * into the local value, and from there to the listeners. Listeners hold the mirror, so the remote
 * is subscribed while at least one is present and the device is online. The tests follow that path
 * through first sync, shared holds, offline periods, failed writes, retries and disposal, counting
 * remote subscriptions and cancellations in the fixture.
 */
#include "core/sync/mirrored_cache.h"
#include "core/sync/remote_mirror.h"
#include "core/utils/reactive/value_stream.h"
#include "support/event_loop.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using Items = QStringList;

// An online signal the test switches.
class TestOnlineSignal final : public OnlineSignal {
 public:
  bool isOnline() const override { return value.value(); }
  Stream<bool> watch() const override { return value.watch(); }
  ValueStream<bool> value{true};
};

// A mirror over a scripted remote, writing into an in-memory "local store".
class RemoteMirrorTest : public ::testing::Test {
 protected:
  // The two callbacks count how often the remote stream gains and loses its subscriber. They only
  // run on a later listen, so it does no harm that the counters are initialised after the
  // controller.
  RemoteMirrorTest() : remote_([this] { ++remoteListens_; }, [this] { ++remoteCancels_; }) { mirror_ = makeMirror(); }

  std::shared_ptr<RemoteMirror<Items>> makeMirror() {
    return RemoteMirror<Items>::create(
        [this](Items items) -> QCoro::Task<> {
          // Recorded before the pause and before any failure, so the list shows which writes were
          // started, including those that never reach the local store.
          applied_.append(items.join(QLatin1Char(',')));
          // The pause keeps a write in progress while further values arrive, which is what lets
          // the tests observe queueing.
          co_await QCoro::sleepFor(1ms);
          if (items.contains(QStringLiteral("bad"))) throw std::runtime_error("write failed");
          local_.set(items);
        },
        QStringLiteral("chats"), online_, [this] { return remote_.stream(); }, [this] { return failures_.stream(); });
  }

  // With failWhileHeld true, a listener still waiting for its first value is told about failures;
  // with false it just keeps waiting. An empty list counts as nothing to show until the mirror has
  // synced.
  Stream<Items> watch(bool failWhileHeld) {
    return mirroredCache<Items>([this]() -> QCoro::Task<Stream<Items>> { co_return local_.watch(); }, mirror_,
                                [](const Items& items) { return items.isEmpty(); }, failWhileHeld);
  }

  struct Seen {
    QList<Items> values;
    int errors = 0;
  };
  Subscription listen(Stream<Items> stream, Seen& seen) {
    return stream.listen([&seen](const Items& items) { seen.values.append(items); },
                         [&seen](std::exception_ptr) { ++seen.errors; });
  }
  void settle() {
    // The condition is never met, so this runs the event loop for the full 30 ms. It serves checks
    // that something did not happen, where there is no event to wait for.
    processEventsUntil([] { return false; }, 30ms);
  }

  std::shared_ptr<TestOnlineSignal> online_ = std::make_shared<TestOnlineSignal>();
  ValueStream<Items> local_;
  StreamController<Items> remote_;
  StreamController<AppFailure> failures_;
  int remoteListens_ = 0;
  int remoteCancels_ = 0;
  QStringList applied_;
  // Declared last so that the fixture lets go of it first, while the streams its callbacks reach
  // through this still exist.
  std::shared_ptr<RemoteMirror<Items>> mirror_;
};

TEST_F(RemoteMirrorTest, EmptyLocalValueIsHeldUntilTheFirstServerValueIsWritten) {
  Seen seen;
  auto sub = listen(watch(true), seen);
  settle();
  EXPECT_TRUE(seen.values.isEmpty());
  // An empty list from the server is a real answer: once written, the same empty local value that
  // was held back is delivered.
  remote_.add(Items{});
  ASSERT_TRUE(processEventsUntil([&] { return !seen.values.isEmpty(); }));
  EXPECT_EQ(seen.values, QList<Items>{Items{}});
  EXPECT_TRUE(mirror_->isSynced());
}

TEST_F(RemoteMirrorTest, ListenersShareOneRemoteSubscription) {
  Seen a, b;
  auto first = listen(watch(true), a);
  auto second = listen(watch(false), b);
  EXPECT_EQ(remoteListens_, 1);
  first.cancel();
  // One holder remains, so the remote must stay subscribed; only the second cancel brings the
  // count of holders to zero and releases it.
  EXPECT_EQ(remoteCancels_, 0);
  second.cancel();
  EXPECT_EQ(remoteCancels_, 1);
  EXPECT_EQ(mirror_->holders(), 0);
}

TEST_F(RemoteMirrorTest, OfflineStopsTheRemoteAndOnlineStartsAFreshOne) {
  Seen seen;
  auto sub = listen(watch(false), seen);
  // The error ends the current remote subscription, and nothing restarts it until the online
  // signal goes off and on again. That restart also clears the stored failure.
  remote_.addError(std::make_exception_ptr(AppFailure::network()));
  EXPECT_FALSE(mirror_->isMirroring());
  EXPECT_TRUE(mirror_->lastFailure());
  online_->value.set(false);
  EXPECT_EQ(remoteListens_, 1);
  online_->value.set(true);
  EXPECT_EQ(remoteListens_, 2);
  EXPECT_FALSE(mirror_->lastFailure());
}

TEST_F(RemoteMirrorTest, AFailureBeforeTheFirstSyncIsReportedOncePerHold) {
  Seen held, pins;
  auto sub = listen(watch(true), held);
  auto pinsSub = listen(watch(false), pins);
  settle();
  failures_.add(AppFailure::network());
  // A second failure in the same hold must not reach the listener again, so the error count stays
  // at 1.
  failures_.add(AppFailure::network());
  settle();
  EXPECT_EQ(held.errors, 1);
  EXPECT_EQ(pins.errors, 0);
  EXPECT_TRUE(held.values.isEmpty());
}

TEST_F(RemoteMirrorTest, ValuesAreWrittenInOrderAndAFailedWriteDoesNotStopTheNext) {
  Seen seen;
  LogCapture log;
  auto sub = listen(watch(true), seen);
  remote_.add(Items{QStringLiteral("a")});
  remote_.add(Items{QStringLiteral("bad")});
  remote_.add(Items{QStringLiteral("c")});
  // Waiting for "c" proves the queue went on past "bad", whose callback threw before it could set
  // the local value.
  ASSERT_TRUE(processEventsUntil([&] { return local_.value() == Items{QStringLiteral("c")}; }));
  EXPECT_EQ(applied_, (QStringList{QStringLiteral("a"), QStringLiteral("bad"), QStringLiteral("c")}));
  EXPECT_TRUE(mirror_->isSynced());
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.sync"), LogLevel::warning,
                           QStringLiteral("chats: could not apply an update")));
}

TEST_F(RemoteMirrorTest, AFailedFirstWriteReachesTheScreenWhichCanRetry) {
  Seen seen;
  auto sub = listen(watch(true), seen);
  remote_.add(Items{QStringLiteral("bad")});
  ASSERT_TRUE(processEventsUntil([&] { return seen.errors == 1; }));
  EXPECT_FALSE(mirror_->isSynced());
  // The failed write left the mirror unsynced, so retry() opens a second remote subscription and
  // the same listener then receives the good value without listening again.
  mirror_->retry();
  EXPECT_EQ(remoteListens_, 2);
  remote_.add(Items{QStringLiteral("good")});
  ASSERT_TRUE(processEventsUntil([&] { return !seen.values.isEmpty(); }));
  EXPECT_EQ(seen.values.last(), Items{QStringLiteral("good")});
}

TEST_F(RemoteMirrorTest, ANewListenerRetriesOnlyBeforeTheFirstSync) {
  Seen seen;
  auto sub = listen(watch(true), seen);
  remote_.addError(std::make_exception_ptr(AppFailure::network()));
  EXPECT_EQ(remoteListens_, 1);
  Seen again;
  auto second = listen(watch(true), again);
  // The error dropped the first subscription before any sync, so the newcomer's hold starts
  // another one.
  EXPECT_EQ(remoteListens_, 2);

  remote_.add(Items{QStringLiteral("a")});
  ASSERT_TRUE(processEventsUntil([&] { return mirror_->isSynced(); }));
  remote_.addError(std::make_exception_ptr(AppFailure::network()));
  mirror_->retry();
  // Local data exists by now, so neither the error nor the explicit retry() opens a third
  // subscription.
  EXPECT_EQ(remoteListens_, 2);
}

TEST_F(RemoteMirrorTest, AfterDisposeNothingHappensAndQueuedValuesAreDropped) {
  Seen seen;
  auto sub = listen(watch(true), seen);
  remote_.add(Items{QStringLiteral("a")});
  remote_.add(Items{QStringLiteral("b")});
  // The write of "a" has begun and "b" is still queued. Disposal drops the queue, so "b" never
  // shows up among the applied values.
  resultOf(mirror_->dispose());
  settle();
  EXPECT_EQ(applied_, QStringList{QStringLiteral("a")});
  mirror_->acquire();
  // Acquiring after disposal is ignored and leaves no hold to release.
  EXPECT_EQ(mirror_->holders(), 0);
  EXPECT_FALSE(mirror_->isSynced());
}

}  // namespace
}  // namespace talvio
