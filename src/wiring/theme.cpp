/*
 * Loads and saves the theme mode through the device preferences. The store's two functions share
 * one repository, and the mode is translated to and from the stored preference on the way.
 */
#include "core/theme/theme_mode_setting.h"
#include "features/settings/data/device_preferences_repository.h"

namespace talvio {

namespace {

ThemePreference themePreferenceOfMode(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system:
      return ThemePreference::system;
    case ThemeMode::light:
      return ThemePreference::light;
    case ThemeMode::dark:
      return ThemePreference::dark;
  }
  // Reached only by a value outside the enumerators, which then counts as system.
  return ThemePreference::system;
}

ThemeMode themeModeOfPreference(ThemePreference preference) {
  switch (preference) {
    case ThemePreference::system:
      return ThemeMode::system;
    case ThemePreference::light:
      return ThemeMode::light;
    case ThemePreference::dark:
      return ThemeMode::dark;
  }
  return ThemeMode::system;
}

// The repository is taken by value, so the coroutine itself keeps it alive while the read is
// pending.
QCoro::Task<std::optional<ThemeMode>> readThemeMode(std::shared_ptr<DevicePreferencesRepository> repository) {
  const std::optional<ThemePreference> stored = co_await repository->readTheme();
  // Nothing stored stays nullopt, so the caller can tell it from a stored choice of system.
  if (!stored) co_return std::nullopt;
  co_return themeModeOfPreference(*stored);
}

}  // namespace

const SlotFill themeModeStoreFill{themeModeStoreSlot, [](Ref& ref) -> ThemeModeStore {
                                    auto repository = ref.read(devicePreferencesRepositoryProvider);
                                    return ThemeModeStore{[repository] { return readThemeMode(repository); },
                                                          [repository](ThemeMode mode) {
                                                            return repository->writeTheme(themePreferenceOfMode(mode));
                                                          }};
                                  }};

}  // namespace talvio
