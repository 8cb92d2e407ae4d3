#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace talvio {

class AppRouter;
class WidthClassWatcher;

// "/settings". In a two-pane window it is the profile page, as at
// "/settings/profile", while the navigation beside it highlights Profile. In a
// narrow window: the profile card, the section rows (a row appears once its
// page exists), sign-out, the version line and the phone navigation bar.
class SettingsHomeScreen final : public QWidget {
  Q_OBJECT

 public:
  SettingsHomeScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);
  ~SettingsHomeScreen() override;

  QCoro::Task<> signOut();

 private:
  void rebuild();
  QWidget* buildNarrow();

  ProviderContainer& container_;
  AppRouter& router_;
  WidthClassWatcher* watcher_ = nullptr;
  QPointer<QWidget> content_;
  bool building_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
