/*
 * Checks the last stop for errors that nobody caught. Two handlers are built around a reporter,
 * one for errors in the user interface and one for lost tasks; both log the error and pass a
 * reason to the reporter. They are first called directly, then installed as global callbacks and
 * reached through a real event and a spawned task.
 */
#include "core/diagnostics/error_handlers.h"

#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/guarded_application.h"
#include "support/event_loop.h"
#include "support/log_capture.h"

#include <QCoroTimer>
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Counts what reaches the reporter.
class RecordingReporter final : public CrashReporter {
 public:
  // Keeps only the reason, in order of arrival, which is what the tests compare.
  QCoro::Task<> recordError(std::exception_ptr, QString, QString reason) override {
    reasons.push_back(reason);
    co_return;
  }
  QStringList reasons;
};

// Throws only for a QEvent::User event; others take the normal path, so the widget can be created
// and destroyed.
class ThrowingWidget final : public QWidget {
 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("broken widget");
    return QWidget::event(event);
  }
};

std::exception_ptr errorOf(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

TEST(ErrorHandlers, UiErrorsAreLoggedAndRecordedUnlessSilent) {
  LogCapture log;
  auto reporter = std::make_shared<RecordingReporter>();
  const auto handler = uiErrorHandler(reporter);

  handler({errorOf("paint failed"), {}, QStringLiteral("widgets"), false});
  // The last field marks the error as silent.
  handler({errorOf("quiet"), {}, {}, true});
  handler({errorOf("no library"), {}, {}, false});

  const auto label = QString::fromLatin1(uiFrameworkErrorLabel);
  const auto entries = log.matching(QStringLiteral("talvio"), 1000, label);
  // The silent error is logged like the others. Only the reporter is spared, hence three entries
  // here and two reasons below.
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].errorType, QStringLiteral("std::runtime_error"));
  // The library name is added in parentheses when there is one; otherwise the label stands alone.
  EXPECT_EQ(reporter->reasons, QStringList({label + QStringLiteral(" (widgets)"), label}));
}

TEST(ErrorHandlers, UncaughtAsyncErrorsAreLoggedRecordedAndHandled) {
  LogCapture log;
  auto reporter = std::make_shared<RecordingReporter>();
  const auto handler = platformErrorHandler(reporter);

  // True tells the caller that the error has been dealt with.
  EXPECT_TRUE(handler(errorOf("lost task"), {}));
  EXPECT_TRUE(log.contains(QStringLiteral("talvio"), 1000, QStringLiteral("Uncaught async error")));
  EXPECT_EQ(reporter->reasons, QStringList{QStringLiteral("Uncaught async error")});
}

TEST(ErrorHandlers, ErrorsEscapingEventsAndTasksReachTheInstalledCallbacks) {
  auto reporter = std::make_shared<RecordingReporter>();
  setUiErrorCallback(uiErrorHandler(reporter));
  setPlatformErrorCallback(platformErrorHandler(reporter));

  // The rest depends on this application class to catch what escapes an event handler, so the test
  // stops here if another one is running.
  ASSERT_NE(dynamic_cast<GuardedApplication*>(QCoreApplication::instance()), nullptr);
  ThrowingWidget widget;
  QEvent event(QEvent::User);
  // The exception does not leave sendEvent(); the event just counts as not handled.
  EXPECT_FALSE(QCoreApplication::sendEvent(&widget, &event));

  // The lambda object is gone before the task resumes, so it captures nothing.
  spawn([]() -> QCoro::Task<> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("after a suspension");
  }());
  processEventsUntil([&] { return reporter->reasons.size() >= 2; });

  // The widget error was recorded during sendEvent(), the task's error only once the loop ran,
  // which fixes the order.
  EXPECT_EQ(reporter->reasons, QStringList({QString::fromLatin1(uiFrameworkErrorLabel) + QStringLiteral(" (widgets)"),
                                            QStringLiteral("Uncaught async error")}));
  // The callbacks are global and would otherwise go on feeding this reporter in later tests.
  setUiErrorCallback({});
  setPlatformErrorCallback({});
}

}  // namespace
}  // namespace talvio
