#include "main.h"

#include "core/config/app_config_error.h"
#include "core/diagnostics/uncaught_errors.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace talvio {
namespace {

struct LaunchRecord {
  int callWindowRuns = 0;
  int bootstrapRuns = 0;
};

LaunchTargets recordingTargets(LaunchRecord& record) {
  return {[&record] {
            ++record.callWindowRuns;
            return 7;
          },
          [&record]() -> QCoro::Task<> {
            ++record.bootstrapRuns;
            // The event loop that main() runs next ends at once.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            co_return;
          }};
}

TEST(EntryPoint, ChoosesTheCallWindowOnlyForAFirstMultiWindowArgument) {
  struct Case {
    QStringList arguments;
    bool callWindow;
  };
  const std::vector<Case> cases = {
      {{QStringLiteral("multi_window")}, true},
      {{QStringLiteral("multi_window"), QStringLiteral("1"), QStringLiteral("{}")}, true},
      {{}, false},
      {{QStringLiteral("--verbose"), QStringLiteral("multi_window")}, false},
      {{QStringLiteral("multi-window")}, false},
  };
  for (const auto& c : cases) {
    LaunchRecord record;
    const int code = main(c.arguments, recordingTargets(record));
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(record.callWindowRuns, c.callWindow ? 1 : 0);
    EXPECT_EQ(record.bootstrapRuns, c.callWindow ? 0 : 1);
    EXPECT_EQ(code, c.callWindow ? 7 : 0);
  }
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
