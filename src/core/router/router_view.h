#pragma once

#include "core/router/navigator_view.h"
#include "core/router/stateful_navigation_shell.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace talvio {

class AppRouter;
class ProviderContainer;
class ScreenRegistry;

// Shows the router's pages: the root navigator, and the shell with its branch
// navigators while the location is inside it. Route pages come from the screen
// registry; a route without a screen and an unknown location show NotFoundScreen.
class RouterView final : public QWidget {
  Q_OBJECT

 public:
  // Throws std::logic_error when the registry names a route the router lacks,
  // or names one twice.
  RouterView(std::shared_ptr<AppRouter> router, ProviderContainer& container,
             std::shared_ptr<const ScreenRegistry> registry, QWidget* parent = nullptr);
  ~RouterView() override;

  AppRouter& router() const { return *router_; }
  NavigatorView* rootNavigator() const { return root_; }
  // Null while the location is outside the shell.
  StatefulNavigationShell* shell() const { return shell_; }
  // The page on top of everything shown.
  QWidget* currentPage() const;

 private:
  QWidget* buildPage(const PageSpec& page);
  void sync();

  std::shared_ptr<AppRouter> router_;
  ProviderContainer& container_;
  std::shared_ptr<const ScreenRegistry> registry_;
  NavigatorView* root_;
  QPointer<StatefulNavigationShell> shell_;
};

}  // namespace talvio
