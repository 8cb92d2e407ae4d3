// Every suite runs inside a QApplication (offscreen unless a display is asked for),
// so widgets, timers, sockets and coroutines behave as in the program.
#include "bootstrap.h"
#include "core/diagnostics/guarded_application.h"
#include "core/diagnostics/termination_signals.h"
#include "core/utils/process_memory.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // The process set up as the program sets it: the memory that tests measure, and what
  // a socket whose peer has gone does to a writer.
  talvio::configureAllocator();
  talvio::ignoreBrokenPipes();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  talvio::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("talvio-tests"));
  QApplication::setApplicationVersion(QStringLiteral(TALVIO_VERSION));
  // Keeps tests away from the real user's files.
  QStandardPaths::setTestModeEnabled(true);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  talvio::releaseRoot();
  return result;
}
