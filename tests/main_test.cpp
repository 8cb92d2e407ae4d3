#include "main.h"

#include "core/config/app_config_error.h"
#include "core/diagnostics/uncaught_errors.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

struct LaunchRecord {
  int callWindowRuns = 0;
  int bootstrapRuns = 0;
  int warmUps = 0;
};

LaunchTargets recordingTargets(LaunchRecord& record) {
  LaunchTargets targets{[&record] {
                          ++record.callWindowRuns;
                          return 7;
                        },
                        [&record]() -> QCoro::Task<> {
                          ++record.bootstrapRuns;
                          // The event loop that main() runs next ends at once.
                          QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                          co_return;
                        }};
  targets.warmUp = [&record] { ++record.warmUps; };
  return targets;
}

// The call window runs only for a first "multi_window" argument and only where
// the build has separate call windows; switched off, the launch word opens
// nothing and fails instead of showing a blank window. Only a start of the main
// window warms up what its first window waits for.
TEST(EntryPoint, ChoosesTheCallWindowOnlyForAFirstMultiWindowArgumentWhenSwitchedOn) {
  struct Case {
    QStringList arguments;
    bool separateCallWindows;
    int callWindowRuns;
    int bootstrapRuns;
    int code;
  };
  const std::vector<Case> cases = {
      {{QStringLiteral("multi_window")}, true, 1, 0, 7},
      {{QStringLiteral("multi_window"), QStringLiteral("1"), QStringLiteral("{}")}, true, 1, 0, 7},
      {{QStringLiteral("multi_window")}, false, 0, 0, 1},
      {{QStringLiteral("multi_window"), QStringLiteral("1"), QStringLiteral("{}")}, false, 0, 0, 1},
      {{}, true, 0, 1, 0},
      {{}, false, 0, 1, 0},
      {{QStringLiteral("--verbose"), QStringLiteral("multi_window")}, true, 0, 1, 0},
      {{QStringLiteral("multi-window")}, false, 0, 1, 0},
  };
  for (const auto& c : cases) {
    LaunchRecord record;
    LaunchTargets targets = recordingTargets(record);
    targets.separateCallWindows = c.separateCallWindows;
    warmUp(c.arguments, targets);
    const int code = main(c.arguments, targets);
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString() + (c.separateCallWindows ? " (on)" : " (off)"));
    EXPECT_EQ(record.callWindowRuns, c.callWindowRuns);
    EXPECT_EQ(record.bootstrapRuns, c.bootstrapRuns);
    EXPECT_EQ(record.warmUps, c.bootstrapRuns);
    EXPECT_EQ(code, c.code);
  }

  // The program does not carry the call window: switched on, a launch without one still fails.
  EXPECT_FALSE(defaultLaunchTargets().runCallWindow);
  LaunchRecord record;
  LaunchTargets withoutCallWindow = recordingTargets(record);
  withoutCallWindow.runCallWindow = {};
  withoutCallWindow.separateCallWindows = true;
  EXPECT_EQ(main({QStringLiteral("multi_window")}, withoutCallWindow), 1);
  EXPECT_EQ(record.bootstrapRuns, 0);
}

TEST(EntryPoint, AConfigurationErrorEndsTheLaunchWhileOtherStartErrorsAreReported) {
  std::vector<std::string> reported;
  setPlatformErrorCallback([&reported](std::exception_ptr error, const QString&) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reported.emplace_back(e.what());
    }
    return true;
  });
  const auto failingWith = [](auto error) {
    return LaunchTargets{[] { return 0; },
                         [error]() -> QCoro::Task<> {
                           throw error;
                           co_return;
                         }};
  };

  EXPECT_THROW(main({}, failingWith(AppConfigError(QStringLiteral("misconfigured")))), AppConfigError);
  EXPECT_TRUE(reported.empty());

  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  EXPECT_EQ(main({}, failingWith(std::runtime_error("late failure"))), 0);
  EXPECT_EQ(reported, std::vector<std::string>{"late failure"});
  setPlatformErrorCallback({});
}

}  // namespace
}  // namespace talvio
