#pragma once

#include "core/router/route_state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace talvio {

class AppRouter;
class ProviderContainer;
class StatefulNavigationShell;
struct RouteTable;

// What a screen builder gets: the route's view of the location, the container
// its services come from, and the router to navigate with.
struct ScreenRequest {
  const RouteState& state;
  ProviderContainer& container;
  AppRouter& router;
};

// Makes the screen of a route; the router owns the widget it returns.
using ScreenBuilder = std::function<QWidget*(const ScreenRequest&)>;

// Makes the frame around the shell's branches (navigation rail or bar and the
// branch shown); the frame shows `shell` inside it and follows its signals.
using ShellBuilder = std::function<QWidget*(StatefulNavigationShell& shell, ProviderContainer& container)>;

// Which screen each route shows, by route name. A route without a screen shows
// the not-found page. Screens register themselves from their own source file:
//
//   const ScreenRegistration chatScreen{"chat", [](const ScreenRequest& request) -> QWidget* {
//     return new ChatScreen(request.container, request.state.pathParameter("chatId"));
//   }};
class ScreenRegistry {
 public:
  // The registry that ScreenRegistration and ShellRegistration fill at load time.
  static ScreenRegistry& app();

  // A second builder for one route, or a second shell, is a wiring mistake that
  // check() reports.
  void add(const QString& routeName, ScreenBuilder builder);
  // What a route shows until its feature registers the real screen with add():
  // an empty state of its own instead of the not-found page.
  void addFallback(const QString& routeName, ScreenBuilder builder);
  void setShell(ShellBuilder builder);

  // The registered screen, else the fallback; null when the route has neither.
  const ScreenBuilder* find(const QString& routeName) const;
  // Whether a feature registered the route's own screen (a fallback does not count).
  bool hasScreen(const QString& routeName) const { return builders_.count(routeName) > 0; }
  // Null while no frame is registered: the branches are shown bare.
  const ShellBuilder* shell() const { return shell_ ? &shell_ : nullptr; }

  // Throws std::logic_error for a route registered twice, a shell registered
  // twice, or a name that is not a route of `table`.
  void check(const RouteTable& table) const;

 private:
  std::map<QString, ScreenBuilder> builders_;
  std::map<QString, ScreenBuilder> fallbacks_;
  ShellBuilder shell_;
  QStringList mistakes_;
};

// Registers a route's screen with ScreenRegistry::app(); declare one as a global in the screen's source.
struct ScreenRegistration {
  ScreenRegistration(const char* routeName, ScreenBuilder builder);
};

// Registers a route's fallback screen with ScreenRegistry::app().
struct ScreenFallbackRegistration {
  ScreenFallbackRegistration(const char* routeName, ScreenBuilder builder);
};

// Registers the shell's frame with ScreenRegistry::app().
struct ShellRegistration {
  explicit ShellRegistration(ShellBuilder builder);
};

}  // namespace talvio
