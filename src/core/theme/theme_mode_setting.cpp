/*
 * Holds the theme mode, system at first, until restore() applies the stored one or select() sets
 * and writes the user's choice.
 */
#include "core/theme/theme_mode_setting.h"

#include "core/diagnostics/uncaught_errors.h"

namespace talvio {

QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system:
      return QStringLiteral("system");
    case ThemeMode::light:
      return QStringLiteral("light");
    case ThemeMode::dark:
      return QStringLiteral("dark");
  }
  return QStringLiteral("system");
}

constinit BuildSlot<ThemeModeStore> themeModeStoreSlot{"themeModeStoreSlot"};

ThemeModeSetting::~ThemeModeSetting() { *alive_ = false; }

ThemeMode ThemeModeSetting::build(Ref&) { return ThemeMode::system; }

void ThemeModeSetting::select(ThemeMode mode) {
  // Set first, so that a restore() still reading drops its result.
  chosenInThisRun_ = true;
  setState(mode);
  const ThemeModeStore store = themeModeStoreSlot(ref());
  spawn(store.write(mode));
}

QCoro::Task<> ThemeModeSetting::restore() {
  // The coroutine's own reference outlives the setting, so it is tested before any member is read.
  auto alive = alive_;
  const ThemeModeStore store = themeModeStoreSlot(ref());
  const auto stored = co_await store.read();
  if (!*alive || !mounted() || chosenInThisRun_ || !stored) co_return;
  setState(*stored);
}

const NotifierProvider<ThemeModeSetting> themeModeProvider{QStringLiteral("themeModeProvider")};

}  // namespace talvio
