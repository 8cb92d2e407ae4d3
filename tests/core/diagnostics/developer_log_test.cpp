/*
 * Checks that one developerLog() call feeds both Qt's message handler and the registered sinks.
 * QtOutput stands in for the Qt handler and LogCapture collects the records, so a test can compare
 * the two outputs. They differ on purpose: Qt's filter rules hide lines from the first but not
 * from the second. Neither may contain the text of an error, only its type name.
 */
#include "core/diagnostics/developer_log.h"
#include "support/log_capture.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {

// Named, so that the demangled name is predictable.
struct DevLogTestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Not derived from std::exception, to show that the type name is found for a thrown value of
// another kind.
struct DevLogTestValue {
  int code;
};

namespace TALVIO_FILE_LOCAL {

struct QtLine {
  QtMsgType type;
  QString category;
  QString message;
};

// Collects what reaches Qt's message handler.
class QtOutput {
 public:
  // Empties the shared list before taking over the handler, so lines of an earlier test do not
  // count.
  QtOutput() {
    lines().clear();
    // Qt takes a plain function pointer, so the lambda cannot capture and has to reach the list
    // through a static function.
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      lines().append({type, QString::fromUtf8(context.category), text});
    });
  }
  // Puts the earlier handler back, also when an ASSERT leaves the test early.
  ~QtOutput() { qInstallMessageHandler(previous_); }
  static QList<QtLine>& lines() {
    static QList<QtLine> all;
    return all;
  }

 private:
  QtMessageHandler previous_;
};

// Throws a copy and catches it, so the pointer holds exactly the argument's static type.
std::exception_ptr thrown(auto value) {
  try {
    throw value;
  } catch (...) {
    return std::current_exception();
  }
}

TEST(DeveloperLogTest, LevelsMapToQtMessageTypesUnderTheDottedName) {
  QtOutput output;
  // A fresh QString each time: the category must not depend on the caller's text.
  developerLog(QStringLiteral("devlog.test.") + "levels", LogLevel::info, "progress");
  developerLog(QStringLiteral("devlog.test.") + "levels", LogLevel::warning, "warned");
  developerLog(QStringLiteral("devlog.test.") + "levels", LogLevel::severe, "failed");

  const QList<QtLine>& lines = QtOutput::lines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0].type, QtInfoMsg);
  EXPECT_EQ(lines[1].type, QtWarningMsg);
  EXPECT_EQ(lines[2].type, QtCriticalMsg);
  // The dotted name arrives whole as the Qt category, though each call built its own temporary
  // string.
  for (const QtLine& line : lines) EXPECT_EQ(line.category, "devlog.test.levels");
  EXPECT_EQ(lines[0].message, "progress");
  EXPECT_EQ(lines[2].message, "failed");
}

TEST(DeveloperLogTest, ErrorTypeNameIsLoggedButNeverTheErrorText) {
  QtOutput output;
  LogCapture capture;
  // The error text stands for a secret; the checks below look for it in both outputs.
  developerLog("devlog.test.errors", LogLevel::severe, "Refresh failed", thrown(DevLogTestError("token=abc123")));
  developerLog("devlog.test.errors", LogLevel::warning, "Thrown value", thrown(DevLogTestValue{7}));
  developerLog("devlog.test.errors", LogLevel::info, "No error");

  const QList<LogRecord> records = capture.records();
  ASSERT_EQ(records.size(), 3);
  EXPECT_EQ(records[0].errorType, "talvio::DevLogTestError");
  EXPECT_EQ(records[1].errorType, "talvio::DevLogTestValue");
  EXPECT_EQ(records[2].errorType, "");
  EXPECT_TRUE(capture.contains("devlog.test.errors", LogLevel::severe, "Refresh failed"));
  EXPECT_TRUE(capture.nowhereContains("abc123"));

  ASSERT_EQ(QtOutput::lines().size(), 3);
  // In the Qt line the type name is appended in parentheses, while a record keeps it in a field of
  // its own.
  EXPECT_EQ(QtOutput::lines()[0].message, "Refresh failed (talvio::DevLogTestError)");
  for (const QtLine& line : QtOutput::lines()) EXPECT_FALSE(line.message.contains("abc123"));

  // The dynamic type, even when thrown through a base.
  const std::exception_ptr viaBase = std::make_exception_ptr<std::runtime_error>(DevLogTestError("x"));
  EXPECT_EQ(errorTypeName(viaBase), "std::runtime_error");
  EXPECT_EQ(errorTypeName(thrown(42)), "int");
  // A null pointer has no type and gives an empty name without failing.
  EXPECT_EQ(errorTypeName({}), "");
}

TEST(DeveloperLogTest, SinksSeeLinesThatQtRulesFilterOut) {
  // Filter rules hold for the whole process, so they are set again right after the one line they
  // are meant for.
  QLoggingCategory::setFilterRules(QStringLiteral("devlog.test.muted.info=false"));
  QtOutput output;
  LogCapture capture;
  developerLog("devlog.test.muted", LogLevel::info, "quiet progress");
  QLoggingCategory::setFilterRules(QString());

  EXPECT_TRUE(QtOutput::lines().isEmpty());
  EXPECT_TRUE(capture.contains("devlog.test.muted", LogLevel::info, "quiet"));
}

TEST(DeveloperLogTest, RemovedSinkHearsNothingMore) {
  int heard = 0;
  // The sink refers to a local variable, so it has to be removed before the test returns. The id
  // is what removal needs.
  const int id = addLogSink([&heard](const LogRecord&) { ++heard; });
  developerLog("devlog.test.sinks", LogLevel::warning, "one");
  removeLogSink(id);
  developerLog("devlog.test.sinks", LogLevel::warning, "two");
  EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace talvio
