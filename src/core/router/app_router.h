#pragma once

#include "core/router/route_definition.h"
#include "core/router/router_configuration.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <any>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace talvio {

// The main window's navigation: which location is shown, the pages of the root
// navigator and of each shell branch, and the redirects that decide what is
// reachable. It holds no widgets; RouterView shows what it says.
//
// Every navigation runs the redirects first: the router-wide one, then those of
// the matched routes from the outermost in, again for each new location, at
// most `redirectLimit` times in a row; past that the not-found page is shown.
class AppRouter final : public QObject {
  Q_OBJECT

 public:
  // Where to go instead of `location` (none to stay). `current` is the
  // configuration shown, or null while the router is being built.
  using Redirect = std::function<std::optional<QString>(const QString& location, const RouterConfiguration* current)>;

  static constexpr int redirectLimit = 5;

  AppRouter(RouteTable table, Redirect redirect, const QString& initialLocation, QObject* parent = nullptr);
  ~AppRouter() override;

  // Replaces the pages with those of `location`.
  void go(const QString& location, std::any extra = {});
  // Puts `location`'s page on top; completes with what pop() hands back, or
  // with nothing when the page goes any other way. A push that the redirects
  // send elsewhere, or that belongs to a branch not shown, goes there instead.
  QCoro::Task<std::any> push(const QString& location, std::any extra = {});
  // Removes the page on top.
  void pop(std::any result = {});
  bool canPop() const;
  // Runs the router-wide redirect again for what is shown (the gate changed).
  void refresh();

  // Shows a shell branch as it was left, or from its initial location.
  void goBranch(int index, bool initialLocation = false);
  // The branch shown, or none outside the shell.
  std::optional<int> currentBranch() const;

  const RouteTable& table() const { return table_; }
  const RouterConfiguration& configuration() const { return configuration_; }
  // The location gone to.
  QString location() const { return configuration_.base.uri; }

  // The pages of the root navigator; the shell is one page among them.
  std::vector<PageSpec> rootPages() const;
  // The pages of a branch as it is now or was left; empty for a branch not visited.
  std::vector<PageSpec> branchPages(int index) const;

 Q_SIGNALS:
  // After every change of what is shown.
  void changed();

 private:
  // The configuration to show for a navigation to `location`, after the redirects.
  struct Resolution {
    RouteMatchList matches;
    bool redirected = false;
  };
  Resolution resolve(QString location, std::any extra, const RouterConfiguration* current) const;
  std::optional<QString> routeRedirect(const RouteMatchList& list) const;
  void show(RouterConfiguration configuration);
  // Shows `candidate` unless the router-wide redirect sends it elsewhere.
  void showChecked(RouterConfiguration candidate);
  std::vector<PageSpec> pagesOf(const RouterConfiguration& configuration, bool rootNavigator) const;
  QString nextPushKey();

  RouteTable table_;
  Redirect redirect_;
  RouterConfiguration configuration_;
  // How each branch was left; cleared when the shell goes away.
  std::vector<std::optional<RouterConfiguration>> branchMemory_;
  int pushCount_ = 0;
};

// The location the redirects judge for what the router shows.
QString currentLocationOf(const AppRouter& router);

}  // namespace talvio
