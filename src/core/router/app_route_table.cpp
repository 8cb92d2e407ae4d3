/*
 * Builds the route tree that the router matches locations against. Small helpers create a
 * definition or take one by value and return it changed, so they can be wrapped around one
 * another. One function for each branch nests its screens, another lists the root routes, and
 * appRouteTable() joins them. Redirects and screen keys are stored as callbacks that run later
 * with the matched state, not while the table is built.
 */
#include "core/router/app_route_table.h"

#include "core/router/app_routes.h"

namespace talvio {

namespace {

using Children = std::vector<RouteDefinition>;

// Sets path, name and children only; the page kind, redirect and screen key keep their defaults
// until a helper below changes them.
RouteDefinition route(const QString& path, const QString& name, Children children = {}) {
  RouteDefinition definition;
  definition.path = path;
  definition.name = name;
  definition.children = std::move(children);
  return definition;
}

// Lets callers pass full paths, which go through AppRoutes::segment() before they are stored.
// Children made with route() give their relative path directly, as "people/:userId" does.
RouteDefinition child(const QString& fullPath, const QString& name, Children children = {}) {
  return route(AppRoutes::segment(fullPath), name, std::move(children));
}

// Marks this definition alone. The children of the sign-in route are not wrapped and keep the
// default kind.
RouteDefinition plain(RouteDefinition definition) {
  definition.pageKind = PageKind::plain;
  return definition;
}

// The router tries redirects from the outermost match inwards, so a redirect on a parent also
// covers its children: a location under the app lock settings ends at the settings home. The
// target is captured by value because the callback outlives this call.
RouteDefinition redirectingTo(RouteDefinition definition, const QString& target) {
  definition.redirect = [target](const RouteState&) { return std::optional<QString>(target); };
  return definition;
}

// Builds the key from the prefix and one path parameter: "chat.route." with chatId "42" gives
// "chat.route.42". The key therefore changes with the id and not with the rest of the location.
RouteDefinition keyedBy(RouteDefinition definition, const QString& prefix, const QString& parameter) {
  definition.screenKey = [prefix, parameter](const RouteState& state) {
    return prefix + state.pathParameter(parameter);
  };
  return definition;
}

std::vector<RouteDefinition> chatsBranch() {
  // Literal segments come before ":chatId", so "new" is never taken for a chat id.
  auto chat = keyedBy(child(QStringLiteral("/chats/:chatId"), QStringLiteral("chat"),
                            {
                                child(QStringLiteral("/chats/:chatId/info"), QStringLiteral("groupInfo"),
                                      {
                                          child(QStringLiteral("/chats/:chatId/info/members"),
                                                QStringLiteral("groupMembers")),
                                          child(QStringLiteral("/chats/:chatId/info/edit"), QStringLiteral("editGroup")),
                                          child(QStringLiteral("/chats/:chatId/info/add"), QStringLiteral("addMembers")),
                                      }),
                                child(QStringLiteral("/chats/:chatId/pinned"), QStringLiteral("pinned")),
                                route(QStringLiteral("report/:messageId"), QStringLiteral("reportMessage")),
                            }),
                      QStringLiteral("chat.route."), QStringLiteral("chatId"));
  // Both segments belong to one route, as "people" has no screen of its own.
  auto person = keyedBy(route(QStringLiteral("people/:userId"), QStringLiteral("person")),
                        QStringLiteral("person.route."), QStringLiteral("userId"));
  return {route(AppRoutes::chats, QStringLiteral("chats"),
                {
                    child(AppRoutes::newChat, QStringLiteral("newChat")),
                    child(AppRoutes::newGroup, QStringLiteral("newGroup"),
                          {child(AppRoutes::newGroupDetails, QStringLiteral("newGroupDetails"))}),
                    person,
                    chat,
                })};
}

std::vector<RouteDefinition> callsBranch() {
  // The calls home is a phone screen; the desktop opens calls in a dialog.
  return {redirectingTo(route(AppRoutes::calls, QStringLiteral("calls")), AppRoutes::chats)};
}

std::vector<RouteDefinition> settingsBranch() {
  // The app lock is not offered on the desktop, so its settings lead back home.
  auto appLock = redirectingTo(
      child(AppRoutes::settingsAppLock, QStringLiteral("settingsAppLock"),
            {
                child(AppRoutes::settingsCreatePin, QStringLiteral("settingsCreatePin")),
                child(AppRoutes::settingsChangePin, QStringLiteral("settingsChangePin")),
                child(AppRoutes::settingsTurnOffAppLock, QStringLiteral("settingsTurnOffAppLock")),
            }),
      AppRoutes::settings);
  // The nesting decides where going back leads: with nothing pushed, AppRouter::pop() goes to the
  // parent match, so the change-password screen returns to the profile.
  return {route(AppRoutes::settings, QStringLiteral("settings"),
                {
                    child(AppRoutes::settingsProfile, QStringLiteral("settingsProfile"),
                          {
                              child(AppRoutes::settingsChangePassword, QStringLiteral("settingsChangePassword")),
                              child(AppRoutes::settingsDeleteAccount, QStringLiteral("settingsDeleteAccount"),
                                    {child(AppRoutes::settingsDeleteAccountConfirm,
                                           QStringLiteral("settingsDeleteAccountConfirm"))}),
                          }),
                    child(AppRoutes::settingsDevices, QStringLiteral("settingsDevices")),
                    appLock,
                    child(AppRoutes::settingsBlocked, QStringLiteral("settingsBlocked")),
                    child(AppRoutes::settingsNotifications, QStringLiteral("settingsNotifications")),
                    child(AppRoutes::settingsStickers, QStringLiteral("settingsStickers")),
                    child(AppRoutes::settingsTheme, QStringLiteral("settingsTheme")),
                    child(AppRoutes::settingsSupport, QStringLiteral("settingsSupport")),
                })};
}

// Used as the base location, these routes lie outside the shell, and showing one makes the router
// forget what its branches remembered.
std::vector<RouteDefinition> rootRoutes(std::function<bool()> hasCurrentCall) {
  auto call = plain(route(AppRoutes::call, QStringLiteral("call")));
  // Runs whenever the router resolves "/call", so it sees the call state of that moment. The end
  // of a call does not by itself move a call screen that is already open.
  call.redirect = [hasCurrentCall = std::move(hasCurrentCall)](const RouteState&) -> std::optional<QString> {
    // Calling an empty std::function throws, so an empty one is tested for first and counts as no
    // call.
    if (hasCurrentCall && hasCurrentCall()) return std::nullopt;
    return AppRoutes::chats;
  };
  return {
      plain(route(AppRoutes::starting, QStringLiteral("starting"))),
      plain(route(AppRoutes::signIn, QStringLiteral("signIn"),
                  {
                      child(AppRoutes::requestAccess, QStringLiteral("requestAccess")),
                      child(AppRoutes::signInSupport, QStringLiteral("signInSupport")),
                  })),
      plain(route(AppRoutes::pending, QStringLiteral("pending"))),
      plain(route(AppRoutes::newPassword, QStringLiteral("newPassword"))),
      plain(route(AppRoutes::deviceWaiting, QStringLiteral("deviceWaiting"))),
      plain(route(AppRoutes::blocked, QStringLiteral("blocked"))),
      plain(route(AppRoutes::locked, QStringLiteral("locked"))),
      plain(route(AppRoutes::appLockSetup, QStringLiteral("appLockSetup"))),
      call,
      plain(route(AppRoutes::notificationPermission, QStringLiteral("notificationPermission"))),
  };
}

}  // namespace

RouteTable appRouteTable(std::function<bool()> hasCurrentCall) {
  RouteTable table;
  // The order must match AppBranch, whose index selects the branch here and in the router's
  // memory.
  table.branches = {
      {QStringLiteral("chats"), AppRoutes::chats, chatsBranch()},
      {QStringLiteral("calls"), AppRoutes::calls, callsBranch()},
      {QStringLiteral("settings"), AppRoutes::settings, settingsBranch()},
  };
  table.routes = rootRoutes(std::move(hasCurrentCall));
  return table;
}

// The answer stays false unless the provider is overridden.
const Provider<bool> currentCallPresentProvider{QStringLiteral("currentCallPresentProvider"),
                                                [](Ref&) { return false; }};

}  // namespace talvio
