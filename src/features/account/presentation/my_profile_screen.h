#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/settings_page.h"
#include "features/people/domain/person.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace talvio {

class AppRouter;
class WidthClassWatcher;

// The signed-in user's own profile: avatar, name, phone and job title, and,
// with `showAccountActions`, changing the password, signing out and deleting
// the account. Forms open as dialogs on two-pane windows and as pages
// otherwise; a password change that went through shows a confirmation.
class MyProfileScreen final : public QWidget {
  Q_OBJECT

 public:
  // `router` may be null only without the account actions.
  MyProfileScreen(ProviderContainer& container, AppRouter* router, bool showAccountActions = true,
                  QWidget* parent = nullptr);
  ~MyProfileScreen() override;

  bool passwordChanged() const { return passwordChanged_; }
  SettingsPage* page() const { return page_; }

  QCoro::Task<> changePassword();
  QCoro::Task<> signOut();
  QCoro::Task<> deleteAccount();

 private:
  void rebuild();
  bool deletionOffered() const;
  std::vector<QWidget*> bodyItems(bool twoPane);
  QWidget* footer(bool twoPane);

  ProviderContainer& container_;
  AppRouter* router_;
  bool showAccountActions_;
  WidthClassWatcher* watcher_ = nullptr;
  // The last profile shown, and whether the stream failed before one came.
  std::optional<Person> person_;
  bool profileFailed_ = false;
  bool passwordChanged_ = false;
  QPointer<SettingsPage> page_;
  Lifetime lifetime_;
};

}  // namespace talvio
