/*
 * Checks how errors are handled before crash reporting is settled and when a reporter itself
 * fails. The starting reporter holds early errors until it learns that the platform is
 * unsupported, then drops them and holds no more. Recording goes through recordQuietly(), which
 * must not let a reporter's failure reach its caller.
 */
#include "core/diagnostics/crash_reporter.h"

#include "core/config/app_config.h"
#include "support/event_loop.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

std::exception_ptr errorOf(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

TEST(StartingCrashReporter, HoldsAtMostTwentyErrorsUntilItLearnsItIsUnsupported) {
  StartingCrashReporter reporter;
  // Five more than the limit, so that the cap takes effect.
  for (int i = 0; i < 25; ++i) recordQuietly(reporter, errorOf("early"), {}, QStringLiteral("reason"));
  EXPECT_EQ(reporter.heldErrors().size(), 20u);
  EXPECT_EQ(reporter.heldErrors().front().reason, QStringLiteral("reason"));
  EXPECT_EQ(reporter.state(), CrashReportingState::starting);

  std::vector<CrashReportingState> seen;
  // Subscribed before the change, so seen also proves that the later attempt to go back announces
  // nothing.
  auto subscription = reporter.stateChanges().listen([&seen](CrashReportingState s) { seen.push_back(s); });
  reporter.unavailable(CrashReportingState::unsupported);
  EXPECT_TRUE(reporter.heldErrors().empty());

  recordQuietly(reporter, errorOf("late"), {}, QStringLiteral("reason"));
  reporter.unavailable(CrashReportingState::starting);  // no way back
  EXPECT_TRUE(reporter.heldErrors().empty());
  EXPECT_EQ(seen, std::vector<CrashReportingState>{CrashReportingState::unsupported});
  EXPECT_EQ(toString(reporter.state()), QStringLiteral("CrashReportingState.unsupported"));
}

TEST(StartingCrashReporter, StartingCrashReportingOnThisPlatformMarksItUnsupportedAtOnce) {
  StartingCrashReporter reporter;
  recordQuietly(reporter, errorOf("before the start"), {}, QStringLiteral("reason"));
  // Not awaited, as start-up does: the state is settled before the call returns.
  auto start = startCrashReporting(reporter, AppConfig::fromEnvironment());
  // Checked without running the event loop, so a state set only after a suspension would fail
  // here.
  EXPECT_EQ(reporter.state(), CrashReportingState::unsupported);
  EXPECT_TRUE(reporter.heldErrors().empty());
}

// Fails in one of two ways: by throwing from the call, or through the task it returns.
class FailingReporter final : public CrashReporter {
 public:
  explicit FailingReporter(bool later) : later_(later) {}
  QCoro::Task<> recordError(std::exception_ptr, QString, QString) override {
    ++calls;
    // This function is no coroutine, so the exception leaves the call itself and no task is ever
    // returned.
    if (!later_) throw std::runtime_error("refused at once");
    return failLater();
  }
  int calls = 0;

 private:
  // A coroutine that throws after a suspension, when the caller has already moved on. Being
  // static, it does not depend on the reporter object while suspended.
  static QCoro::Task<> failLater() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("refused later");
  }
  bool later_;
};

TEST(RecordQuietly, SwallowsFailuresOfTheCallAndOfItsOutcome) {
  FailingReporter atOnce(false);
  FailingReporter later(true);
  EXPECT_NO_THROW(recordQuietly(atOnce, errorOf("a"), {}, QStringLiteral("reason")));
  EXPECT_NO_THROW(recordQuietly(later, errorOf("b"), {}, QStringLiteral("reason")));
  // Let the asynchronous failure happen; the test fails if it escapes.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
  // Both reporters were really called, so the quiet outcome is not due to a skipped call.
  EXPECT_EQ(atOnce.calls + later.calls, 2);
}

}  // namespace
}  // namespace talvio
