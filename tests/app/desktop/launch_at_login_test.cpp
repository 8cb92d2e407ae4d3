// Launch at login as an XDG autostart entry, in a configuration folder of the test's own.

#include "app/desktop/launch_at_login.h"
#include "core/utils/wait_for.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A missing file and an empty one both give an empty string, so the content checks fail in either
// case.
QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(LaunchAtLogin, TheEntryIsWrittenReadBackAndRemoved) {
  QTemporaryDir config;
  // The second argument replaces the configuration folder, which keeps the user's own autostart
  // entries out of the test.
  NativeLaunchAtLoginService service(QStringLiteral("/opt/talvio/bin/talvio"), config.path());
  ASSERT_TRUE(service.isSupported());
  EXPECT_FALSE(waitForTask(service.isEnabled()));

  EXPECT_TRUE(waitForTask(service.setEnabled(true)));
  EXPECT_EQ(service.entryPath(), config.path() + QStringLiteral("/autostart/com.ostrel.talvio.desktop"));
  const QString entry = readAll(service.entryPath());
  EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
  // The newlines on both sides pin the whole line, so a longer key or value does not match.
  EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Talvio\n")));
  // The absolute program and nothing else: no arguments from outside.
  EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/talvio/bin/talvio\"\n"))) << entry.toStdString();
  EXPECT_TRUE(waitForTask(service.isEnabled()));

  // The result is the state after the call, not success: false here means that switching off
  // worked.
  EXPECT_FALSE(waitForTask(service.setEnabled(false)));
  EXPECT_FALSE(QFile::exists(service.entryPath()));
  EXPECT_FALSE(waitForTask(service.isEnabled()));
}

TEST(LaunchAtLogin, AProgramPathCannotAddArgumentsOrFieldCodes) {
  QTemporaryDir config;
  NativeLaunchAtLoginService service(QStringLiteral("/home/a b/\"x\" $HOME `id` 100%/talvio"), config.path());
  ASSERT_TRUE(waitForTask(service.setEnabled(true)));
  const QString entry = readAll(service.entryPath());
  // Two layers of escaping show: quoting puts a backslash before a quote, dollar or backtick, and
  // the string value doubles that backslash, so $HOME is stored with two in front. The percent
  // sign is doubled instead, 100% becoming 100%%.
  EXPECT_TRUE(
      entry.contains(QStringLiteral("\nExec=\"/home/a b/\\\\\"x\\\\\" \\\\$HOME \\\\`id\\\\` 100%%/talvio\"\n")))
      << entry.toStdString();
  // A fixed total, so a key added to the entry changes it.
  EXPECT_EQ(entry.count(QLatin1Char('\n')), 7) << "one line per key, nothing slipped in";
}

TEST(LaunchAtLogin, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
  QTemporaryDir config;
  NativeLaunchAtLoginService service(QStringLiteral("/usr/bin/talvio"), config.path());
  ASSERT_TRUE(waitForTask(service.setEnabled(true)));
  QFile file(service.entryPath());
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("Hidden=true\n");
  // Closing flushes the appended line to the file before the service reads it.
  file.close();
  EXPECT_FALSE(waitForTask(service.isEnabled()));
}

TEST(LaunchAtLogin, ARelativeProgramIsNotSupported) {
  QTemporaryDir config;
  NativeLaunchAtLoginService service(QStringLiteral("talvio"), config.path());
  EXPECT_FALSE(service.isSupported());
  EXPECT_FALSE(waitForTask(service.setEnabled(true)));
  // A refused request must leave no entry behind, not even a partial one.
  EXPECT_FALSE(QFile::exists(service.entryPath()));
}

}  // namespace
}  // namespace talvio
