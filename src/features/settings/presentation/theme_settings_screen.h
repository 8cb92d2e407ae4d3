#pragma once

#include "core/di/provider_container.h"

#include <QWidget>

namespace talvio {

class AppLocalizations;
class AppRouter;
class SettingsPage;
enum class ThemeMode;

// "System", "Light" or "Dark".
QString themeModeLabel(const AppLocalizations& texts, ThemeMode mode);

// The theme choice: three rows with a radio mark on the current mode; a tap
// applies the mode at once and stores it.
class ThemeSettingsScreen final : public QWidget {
  Q_OBJECT

 public:
  ThemeSettingsScreen(ProviderContainer& container, AppRouter* router, QWidget* parent = nullptr);
  ~ThemeSettingsScreen() override;

 private:
  void rebuild(ThemeMode mode);

  ProviderContainer& container_;
  AppRouter* router_;
  ProviderSubscription mode_;
  SettingsPage* page_ = nullptr;
};

}  // namespace talvio
