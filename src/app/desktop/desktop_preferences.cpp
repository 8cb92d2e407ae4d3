/*
 * Keeps the desktop choices as text entries in the secure store, one key for each. Reads and
 * stores go through read() and write(), which catch store exceptions and log them, so callers see
 * a missing value instead of an error. A dismissal counts only when its entry is exactly "yes",
 * and the end of the mute is kept as UTC text.
 */
#include "app/desktop/desktop_preferences.h"

#include "core/diagnostics/developer_log.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"

namespace talvio {

namespace {

const QString kDesktopPreferencesLog = QStringLiteral("talvio.desktop");
const QString yes = QStringLiteral("yes");

}  // namespace

// The pattern has no zone, so the time is converted to UTC first and the Z is added by hand. For
// example, 10:05 at +01:00 becomes 09:05 with a Z.
QString SecureDesktopPreferences::utcText(const QDateTime& instant) {
  return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// The local copy of store_ keeps the store alive while the coroutine waits, even if this object is
// destroyed meanwhile. The key is taken by value for the same reason. A missing entry and a failed
// read both come back as nullopt.
QCoro::Task<std::optional<QString>> SecureDesktopPreferences::read(QString key) {
  auto store = store_;
  try {
    auto reading = store->read(key);
    co_return co_await std::move(reading);
  } catch (...) {
    developerLog(
        kDesktopPreferencesLog, LogLevel::warning,
        QStringLiteral("could not read ") + key + QStringLiteral(": ") + errorTypeName(std::current_exception()));
  }
  co_return std::nullopt;
}

// Finishes normally even when storing failed; a caller cannot tell the difference.
QCoro::Task<> SecureDesktopPreferences::write(QString key, QString value) {
  auto store = store_;
  try {
    auto writing = store->write(key, value);
    co_await std::move(writing);
  } catch (...) {
    developerLog(
        kDesktopPreferencesLog, LogLevel::warning,
        QStringLiteral("could not store ") + key + QStringLiteral(": ") + errorTypeName(std::current_exception()));
  }
}

QCoro::Task<bool> SecureDesktopPreferences::closeNoticeDismissed() {
  auto reading = read(QString(SecureStoreKeys::desktopCloseNoticeDismissed));
  // An empty optional is not equal to "yes", so a missing entry or a failed read means that the
  // notice is shown again.
  co_return (co_await std::move(reading)) == yes;
}

QCoro::Task<> SecureDesktopPreferences::dismissCloseNotice() {
  auto writing = write(QString(SecureStoreKeys::desktopCloseNoticeDismissed), yes);
  co_await std::move(writing);
}

QCoro::Task<bool> SecureDesktopPreferences::runningTipDismissed() {
  auto reading = read(QString(SecureStoreKeys::desktopRunningTipDismissed));
  co_return (co_await std::move(reading)) == yes;
}

QCoro::Task<> SecureDesktopPreferences::dismissRunningTip() {
  auto writing = write(QString(SecureStoreKeys::desktopRunningTipDismissed), yes);
  co_await std::move(writing);
}

QCoro::Task<std::optional<QDateTime>> SecureDesktopPreferences::notificationsMutedUntil() {
  auto reading = read(QString(SecureStoreKeys::desktopNotificationsMutedUntil));
  const std::optional<QString> stored = co_await std::move(reading);
  if (!stored) co_return std::nullopt;
  const QDateTime parsed = QDateTime::fromString(*stored, Qt::ISODateWithMs);
  if (!parsed.isValid()) co_return std::nullopt;
  // Text without a zone is parsed by Qt as local time, so the result is converted here as well.
  // The instant is not compared with the present: an end that has already passed is returned as it
  // is.
  co_return parsed.toUTC();
}

QCoro::Task<> SecureDesktopPreferences::setNotificationsMutedUntil(std::optional<QDateTime> until) {
  if (until) {
    auto writing = write(QString(SecureStoreKeys::desktopNotificationsMutedUntil), utcText(*until));
    co_await std::move(writing);
    co_return;
  }
  // Unmuting removes the entry, which write() cannot do, so this path has its own handler with the
  // same rule: log and carry on.
  auto store = store_;
  try {
    auto removing = store->remove(QString(SecureStoreKeys::desktopNotificationsMutedUntil));
    co_await std::move(removing);
  } catch (...) {
    developerLog(kDesktopPreferencesLog, LogLevel::warning,
                 QStringLiteral("could not clear the mute: ") + errorTypeName(std::current_exception()));
  }
}

const Provider<std::shared_ptr<DesktopPreferences>> desktopPreferencesProvider{
    QStringLiteral("desktopPreferencesProvider"), [](Ref& ref) -> std::shared_ptr<DesktopPreferences> {
      return std::make_shared<SecureDesktopPreferences>(ref.watch(secureStoreProvider));
    }};

}  // namespace talvio
