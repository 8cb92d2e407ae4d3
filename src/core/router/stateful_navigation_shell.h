#pragma once

#include "core/router/navigator_view.h"

#include <QString>
#include <QWidget>

#include <vector>

class QStackedWidget;

namespace talvio {

class AppRouter;

// The shell's branches side by side, one navigator each, of which the current
// one is shown; the others keep their pages. The shell's frame (navigation rail
// or bar) puts this widget where the branch belongs and switches with goBranch().
class StatefulNavigationShell final : public QWidget {
  Q_OBJECT

 public:
  StatefulNavigationShell(AppRouter& router, NavigatorView::PageFactory factory, QWidget* parent = nullptr);

  // The AppBranch index shown.
  int currentIndex() const;
  // Shows a branch as it was left; with `initialLocation`, from its start.
  void goBranch(int index, bool initialLocation = false);
  // The path of the location shown ("/chats/42").
  QString locationPath() const;

  NavigatorView* branchNavigator(int index) const { return navigators_.at(index); }
  AppRouter& router() const { return router_; }

  // Shows what the router says; RouterView calls it after every navigation.
  void sync();

 Q_SIGNALS:
  // After the branch or the location changed.
  void changed();

 private:
  AppRouter& router_;
  QStackedWidget* stack_;
  std::vector<NavigatorView*> navigators_;
  QString shownLocation_;
};

}  // namespace talvio
