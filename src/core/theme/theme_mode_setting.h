#pragma once

#include "core/di/notifier.h"

#include <QCoroTask>
#include <QString>

namespace talvio {

enum class ThemeMode { system, light, dark };

// "system", "light" or "dark".
QString themeModeName(ThemeMode mode);

// The user's choice between following the system's appearance and a fixed
// light or dark theme.
class ThemeModeSetting final : public Notifier<ThemeMode> {
 public:
  ThemeMode build(Ref& ref) override;

  // Makes `mode` the theme at once.
  void select(ThemeMode mode);

  // Applies the stored choice, unless the user chose a theme meanwhile. Never fails.
  QCoro::Task<> restore();

 private:
  bool chosenInThisRun_ = false;
};

extern const NotifierProvider<ThemeModeSetting> themeModeProvider;

}  // namespace talvio
