/*
 * Keeps the theme choice as a short name in the secure store and reads it back, through a
 * repository that a provider builds. Both operations are coroutines that catch what the store
 * throws and log the error's type. A failed read then looks the same as no stored choice, and a
 * failed write is not reported to the caller.
 */
#include "features/settings/data/device_preferences_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"

namespace talvio {

namespace {

const QString kDevicePreferencesRepositoryLog = QStringLiteral("talvio.preferences");

}  // namespace

// These names are the stored form, so changing one makes choices saved earlier unrecognised.
QString themePreferenceName(ThemePreference preference) {
  switch (preference) {
    case ThemePreference::system:
      return QStringLiteral("system");
    case ThemePreference::light:
      return QStringLiteral("light");
    case ThemePreference::dark:
      return QStringLiteral("dark");
  }
  return {};
}

std::optional<ThemePreference> themePreferenceNamed(const QString& name) {
  // Compares exactly, so "Dark" gives none. A new preference has to be added to this list as well
  // as to the switch above.
  for (auto preference : {ThemePreference::system, ThemePreference::light, ThemePreference::dark}) {
    if (themePreferenceName(preference) == name) return preference;
  }
  return std::nullopt;
}

QCoro::Task<std::optional<ThemePreference>> SecureDevicePreferencesRepository::readTheme() {
  // The copy lives in the coroutine's frame and keeps the store alive across the await, even if
  // the repository goes away.
  auto store = store_;
  std::optional<QString> stored;
  try {
    auto read = store->read(QString(SecureStoreKeys::theme));
    stored = co_await std::move(read);
  } catch (...) {
    developerLog(kDevicePreferencesRepositoryLog, LogLevel::warning,
                 QStringLiteral("could not read the theme: ") + errorTypeName(std::current_exception()));
    co_return std::nullopt;
  }
  if (!stored) co_return std::nullopt;
  co_return themePreferenceNamed(*stored);
}

QCoro::Task<> SecureDevicePreferencesRepository::writeTheme(ThemePreference preference) {
  auto store = store_;
  try {
    auto write = store->write(QString(SecureStoreKeys::theme), themePreferenceName(preference));
    co_await std::move(write);
  } catch (...) {
    developerLog(kDevicePreferencesRepositoryLog, LogLevel::warning,
                 QStringLiteral("could not store the theme: ") + errorTypeName(std::current_exception()));
  }
}

const Provider<std::shared_ptr<DevicePreferencesRepository>> devicePreferencesRepositoryProvider{
    QStringLiteral("devicePreferencesRepositoryProvider"),
    [](Ref& ref) -> std::shared_ptr<DevicePreferencesRepository> {
      return std::make_shared<SecureDevicePreferencesRepository>(ref.watch(secureStoreProvider));
    }};

}  // namespace talvio
