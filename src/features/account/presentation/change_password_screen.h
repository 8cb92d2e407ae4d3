#pragma once

#include <QWidget>

namespace talvio {

class AppRouter;
class ChangePasswordForm;
class ProviderContainer;
class SettingsPage;

// The change-password form as a settings page on narrow windows. Whoever
// pushed it gets true back only after a change that went through.
class ChangePasswordScreen final : public QWidget {
  Q_OBJECT

 public:
  ChangePasswordScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);
  ~ChangePasswordScreen() override;

  ChangePasswordForm* form() const { return form_; }
  SettingsPage* page() const { return page_; }

 private:
  void leave(bool changed);

  AppRouter& router_;
  ChangePasswordForm* form_;
  SettingsPage* page_ = nullptr;
};

}  // namespace talvio
