#include "core/theme/theme_mode_setting.h"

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
  return {};
}

ThemeMode ThemeModeSetting::build(Ref&) { return ThemeMode::system; }

void ThemeModeSetting::select(ThemeMode mode) {
  chosenInThisRun_ = true;
  setState(mode);
}

QCoro::Task<> ThemeModeSetting::restore() {
  // The stored choice arrives with the device preferences; until they exist
  // there is nothing to restore and the system mode stays.
  co_return;
}

const NotifierProvider<ThemeModeSetting> themeModeProvider{QStringLiteral("themeModeProvider")};

}  // namespace talvio
