#pragma once

#include "core/di/provider_container.h"
#include "core/router/app_branch.h"

#include <QWidget>

#include <functional>

namespace talvio {

class NavItem;
class StatefulNavigationShell;

// The bottom bar of the one-pane layout, carried by each branch's home
// screen: Chats, Calls (only while calls exist, with the missed-call count)
// and Settings, with the bar's own branch selected. A tap goes to that branch;
// on the current branch it goes back to the branch's root.
class PhoneNavBar final : public QWidget {
  Q_OBJECT

 public:
  PhoneNavBar(AppBranch branch, ProviderContainer& container, QWidget* parent = nullptr);
  ~PhoneNavBar() override;

  AppBranch branch() const { return branch_; }
  NavItem* item(const QString& key) const;

  // The navigation shell the widget sits in, or null.
  static StatefulNavigationShell* shellOf(const QWidget* widget);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void go(AppBranch target);

  AppBranch branch_;
  ProviderContainer& container_;
  ProviderSubscription calls_;
  ProviderSubscription missed_;
};

}  // namespace talvio
