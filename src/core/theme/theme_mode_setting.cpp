#include "core/theme/theme_mode_setting.h"

#include "core/diagnostics/uncaught_errors.h"
#include "features/settings/data/device_preferences_repository.h"

namespace talvio {

namespace {

ThemePreference preferenceOf(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system:
      return ThemePreference::system;
    case ThemeMode::light:
      return ThemePreference::light;
    case ThemeMode::dark:
      return ThemePreference::dark;
  }
  return ThemePreference::system;
}

ThemeMode modeOf(ThemePreference preference) {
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

}  // namespace

QString themeModeName(ThemeMode mode) { return themePreferenceName(preferenceOf(mode)); }

ThemeModeSetting::~ThemeModeSetting() { *alive_ = false; }

ThemeMode ThemeModeSetting::build(Ref&) { return ThemeMode::system; }

void ThemeModeSetting::select(ThemeMode mode) {
  chosenInThisRun_ = true;
  setState(mode);
  auto repository = ref().read(devicePreferencesRepositoryProvider);
  spawn(repository->writeTheme(preferenceOf(mode)));
}

QCoro::Task<> ThemeModeSetting::restore() {
  auto alive = alive_;
  auto repository = ref().read(devicePreferencesRepositoryProvider);
  const auto stored = co_await repository->readTheme();
  if (!*alive || !mounted() || chosenInThisRun_ || !stored) co_return;
  setState(modeOf(*stored));
}

const NotifierProvider<ThemeModeSetting> themeModeProvider{QStringLiteral("themeModeProvider")};

}  // namespace talvio
