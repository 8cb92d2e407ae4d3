/*
 * Turns launch at login on and off by writing or deleting a desktop entry in the autostart folder
 * of the user's configuration. The constructor settles the program path and the configuration
 * folder, from which the entry's path follows. Both coroutines first ask isSupported(); past that,
 * what they return is read from the entry on disk, so no flag is kept that could drift from it.
 */
#include "app/desktop/launch_at_login.h"

#include "core/diagnostics/developer_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace talvio {

namespace {

const QString kLaunchAtLoginLog = QStringLiteral("talvio.desktop");

// A path as one argument of a desktop entry's Exec key: quoted, with the
// characters the entry format reserves escaped, then escaped again as a string value.
QString execArgument(const QString& path) {
  // For /opt/a$b the loop gives /opt/a\$b and the last replace /opt/a\\$b. Doubling the
  // backslashes must stay last, since it also has to cover those the loop added; a backslash in
  // the path itself ends up as four.
  QString quoted;
  for (const QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c;
  }
  quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString userConfigHome() {
  const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative or empty value is ignored. If no home is found either, the result is empty and
  // isSupported() answers false.
  if (QDir::isAbsolutePath(fromEnvironment)) return fromEnvironment;
  const QString home = QDir::homePath();
  return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

}  // namespace

NativeLaunchAtLoginService::NativeLaunchAtLoginService(QString program, QString configHome)
    : program_(std::move(program)), configHome_(std::move(configHome)) {
  if (program_.isEmpty()) program_ = QCoreApplication::applicationFilePath();
  if (configHome_.isEmpty()) configHome_ = userConfigHome();
}

QString NativeLaunchAtLoginService::entryPath() const {
  return configHome_ + QStringLiteral("/autostart/") + QLatin1String(identifier) + QStringLiteral(".desktop");
}

bool NativeLaunchAtLoginService::isSupported() const {
  return QDir::isAbsolutePath(configHome_) && QFileInfo(program_).isAbsolute() && !program_.isEmpty();
}

bool NativeLaunchAtLoginService::readEnabled() const {
  QFile file(entryPath());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  // An entry switched off by the desktop's own settings stays in place, marked.
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line == QLatin1String("Hidden=true") || line == QLatin1String("X-GNOME-Autostart-enabled=false")) return false;
  }
  return true;
}

bool NativeLaunchAtLoginService::write(bool on) {
  const QString path = entryPath();
  // Off means that the file is absent, so having none to delete is success.
  if (!on) return !QFile::exists(path) || QFile::remove(path);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  // QSaveFile replaces the entry only in commit(), so a failed write leaves the previous one
  // whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  QTextStream out(&file);
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=" << displayName << "\n"
      << "Exec=" << execArgument(program_) << "\n"
      << "Icon=talvio\n"
      << "Terminal=false\n"
      << "X-GNOME-Autostart-enabled=true\n";
  // The stream buffers its text, and what is still in it at commit() would be missing from the
  // entry.
  out.flush();
  return file.commit();
}

QCoro::Task<bool> NativeLaunchAtLoginService::isEnabled() {
  if (!isSupported()) co_return false;
  co_return readEnabled();
}

QCoro::Task<bool> NativeLaunchAtLoginService::setEnabled(bool on) {
  if (!isSupported()) co_return false;
  if (!write(on)) {
    developerLog(kLaunchAtLoginLog, LogLevel::warning,
                 QStringLiteral("the system refused to turn launch at login ") +
                     (on ? QStringLiteral("on") : QStringLiteral("off")));
  }
  // The state as it is now, not whether the call worked: switching off successfully returns false.
  co_return readEnabled();
}

}  // namespace talvio
