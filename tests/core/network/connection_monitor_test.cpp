/*
 * Drives a connection monitor between online, connecting and offline on a clock that moves only
 * when a test advances it. A report of an unreachable request leads to delayed probes. The
 * fixture's probe() takes its answer from a queue, and the resulting statuses arrive in seen
 * through the watch stream. Expected times follow from the delay before a probe plus the one
 * second it runs, so a test must queue an answer before that second is over.
 */
#include "core/network/connection_monitor.h"

#include "core/utils/delay.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::seconds;
using Status = ConnectionStatus;

// A monitor on a fake clock with a probe whose answers a test queues; every
// probe takes one second.
struct MonitorFixture {
  FakeClock clock;
  // Built from the clock above it, so the order of these two members matters.
  ApiConnectionMonitor monitor{clock};
  std::deque<bool> answers;
  std::vector<std::chrono::nanoseconds> probedAt;
  std::vector<Status> seen;
  // Must come after seen: listening delivers the current status first, and the callback pushes it
  // into that vector. This is why the expected lists begin with online.
  Subscription watching = monitor.watch().listen([this](const Status& s) { seen.push_back(s); });

  QCoro::Task<bool> probe() {
    // The fake clock starts at one hour, so subtracting it gives the time since the start of the
    // test.
    probedAt.push_back(clock.monotonicNow() - std::chrono::hours(1));
    co_await delayFor(seconds(1), clock);
    // The queue is looked at after the wait, so an empty one makes the probe fail a second after
    // it began, not at its start.
    if (answers.empty()) throw std::runtime_error("no answer queued");
    const bool answer = answers.front();
    answers.pop_front();
    co_return answer;
  }
  // Returns the function that detaches this probe. The probe captures the fixture's address, so
  // the fixture must not be moved.
  std::function<void()> attach() {
    return monitor.attachProbe([this] { return probe(); });
  }
};

TEST(ConnectionMonitorTest, StartsOnlineAndAProbeThatAnswersBringsItBack) {
  MonitorFixture f;
  f.attach();
  EXPECT_EQ(f.monitor.status(), Status::online);
  f.answers = {true};
  f.monitor.reportUnreachable();
  EXPECT_EQ(f.monitor.status(), Status::connecting);
  // Two seconds of delay and one of probing, so the answer arrives exactly at the end of this
  // step.
  f.clock.advance(seconds(3));
  EXPECT_EQ(f.seen, (std::vector<Status>{Status::online, Status::connecting, Status::online}));
  EXPECT_EQ(f.probedAt, (std::vector<std::chrono::nanoseconds>{seconds(2)}));
  EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

TEST(ConnectionMonitorTest, ProbesWithAGrowingDelayAndGoesOfflineAtTheSecondFailure) {
  MonitorFixture f;
  f.attach();
  f.answers = {false, false, false, false, false, false, true};
  f.monitor.reportUnreachable();
  f.clock.advance(seconds(3));  // first probe failed
  EXPECT_EQ(f.monitor.status(), Status::connecting);
  // More unanswered requests neither add probes nor shorten the delay.
  f.monitor.reportUnreachable();
  f.monitor.reportUnreachable();
  // The first probe failed at 3 s. A delay of 4 s starts the second at 7 s, and it fails at 8 s.
  f.clock.advance(seconds(5));  // second probe failed
  EXPECT_EQ(f.monitor.status(), Status::offline);
  f.monitor.reportUnreachable();
  EXPECT_EQ(f.monitor.status(), Status::offline);
  // Each start is the previous start plus 1 s of probing plus the next delay: 7 + 1 + 8 = 16, 16 +
  // 1 + 16 = 33, 33 + 1 + 30 = 64.
  f.clock.advance(seconds(200));
  // Delays 2, 4, 8, 16, 30, 30, 30 s, each probe taking 1 s.
  EXPECT_EQ(f.probedAt, (std::vector<std::chrono::nanoseconds>{seconds(2), seconds(7), seconds(16), seconds(33),
                                                               seconds(64), seconds(95), seconds(126)}));
  EXPECT_EQ(f.monitor.status(), Status::online);
  EXPECT_EQ(f.seen, (std::vector<Status>{Status::online, Status::connecting, Status::offline, Status::online}));
}

TEST(ConnectionMonitorTest, AReportedAnswerWinsOverAProbeStillRunning) {
  MonitorFixture f;
  f.attach();
  f.answers = {false};
  f.monitor.reportUnreachable();
  f.clock.advance(seconds(2));  // the probe is running
  // The running probe would answer false at 3 s, but this report comes first, so that answer must
  // not change the status.
  f.monitor.reportReachable();
  f.clock.advance(seconds(60));
  EXPECT_EQ(f.monitor.status(), Status::online);
  EXPECT_EQ(f.probedAt.size(), 1u);
  // The delay starts over.
  f.answers = {true};
  f.monitor.reportUnreachable();
  f.clock.advance(seconds(2));
  // The clock stood at 62 s, and the first delay is 2 s again, not the 4 s that would follow a
  // failed probe.
  EXPECT_EQ(f.probedAt.back(), seconds(64));
}

TEST(ConnectionMonitorTest, WithoutAProbeItWaitsUntilOneIsAttached) {
  MonitorFixture f;
  f.monitor.reportUnreachable();
  f.clock.advance(seconds(60));
  EXPECT_EQ(f.monitor.status(), Status::connecting);
  EXPECT_EQ(f.clock.pendingTimers(), 0u);
  f.answers = {true};
  f.attach();  // probes at once
  // One second covers just the probe itself, which shows that attaching skipped the usual delay.
  f.clock.advance(seconds(1));
  EXPECT_EQ(f.monitor.status(), Status::online);
}

TEST(ConnectionMonitorTest, AStaleDetachLeavesTheNewerProbe) {
  MonitorFixture f;
  auto detachOld = f.attach();
  f.attach();
  // The older detach function runs after a newer probe was attached and must not remove that one.
  detachOld();
  f.answers = {true};
  f.monitor.reportUnreachable();
  f.clock.advance(seconds(3));
  EXPECT_EQ(f.probedAt.size(), 1u);
  EXPECT_EQ(f.monitor.status(), Status::online);
}

TEST(ConnectionMonitorTest, AThrowingProbeCountsAsFailed) {
  MonitorFixture f;
  f.attach();  // no answers queued: every probe throws
  f.monitor.reportUnreachable();
  // Failures fall at 2 + 1 = 3 s and 3 + 4 + 1 = 8 s, and the second one means offline.
  f.clock.advance(seconds(8));
  EXPECT_EQ(f.monitor.status(), Status::offline);
}

TEST(ConnectionMonitorTest, WatchStartsWithTheCurrentStatusAndDisposeEndsIt) {
  MonitorFixture f;
  f.monitor.reportUnreachable();
  std::vector<Status> late;
  bool done = false;
  // The last callback runs when the stream ends, which dispose() causes below.
  auto sub = f.monitor.watch().listen([&](const Status& s) { late.push_back(s); }, {}, [&] { done = true; });
  f.monitor.reportReachable();
  EXPECT_EQ(late, (std::vector<Status>{Status::connecting, Status::online}));
  f.monitor.dispose();
  EXPECT_TRUE(done);
  // After dispose() a report no longer has any effect, so the status stays at online.
  f.monitor.reportUnreachable();
  EXPECT_EQ(f.monitor.status(), Status::online);
  EXPECT_EQ(toString(Status::offline), "ConnectionStatus.offline");
}

}  // namespace
}  // namespace talvio
