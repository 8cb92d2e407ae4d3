#pragma once

#include "core/di/provider.h"
#include "core/security/secure_store.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace talvio {

// The stored appearance choice.
enum class ThemePreference { system, light, dark };

// "system", "light" or "dark".
QString themePreferenceName(ThemePreference preference);
// The preference of exactly that name, or none.
std::optional<ThemePreference> themePreferenceNamed(const QString& name);

// The preferences of this device. Neither operation throws.
class DevicePreferencesRepository {
 public:
  virtual ~DevicePreferencesRepository() = default;
  // The stored theme choice, or none when absent, unrecognised or unreadable.
  virtual QCoro::Task<std::optional<ThemePreference>> readTheme() = 0;
  virtual QCoro::Task<> writeTheme(ThemePreference preference) = 0;
};

// Keeps the preferences in the secure store, under "talvio.theme.v1".
class SecureDevicePreferencesRepository final : public DevicePreferencesRepository {
 public:
  explicit SecureDevicePreferencesRepository(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

  QCoro::Task<std::optional<ThemePreference>> readTheme() override;
  QCoro::Task<> writeTheme(ThemePreference preference) override;

 private:
  std::shared_ptr<SecureStore> store_;
};

// Over the store of secureStoreProvider; lives as long as the container.
extern const Provider<std::shared_ptr<DevicePreferencesRepository>> devicePreferencesRepositoryProvider;

}  // namespace talvio
