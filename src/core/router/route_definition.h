#pragma once

#include "core/router/route_state.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

// How a page enters and leaves its navigator.
enum class PageKind {
  // No transition: the gate screens, sign-in, the call screen and the not-found page.
  plain,
  // Instant in the two-pane layout, the standard push transition otherwise;
  // kept alive while covered.
  adaptive,
};

// One entry of the route table.
struct RouteDefinition {
  // "/chats" at the top; below a parent the segments under it ("new", "people/:userId").
  QString path;
  QString name;
  PageKind pageKind = PageKind::adaptive;
  // Another location to show instead, or none; children inherit it.
  std::function<std::optional<QString>(const RouteState&)> redirect;
  // The key given to the screen widget, when the route has one ("chat.route.42").
  std::function<QString(const RouteState&)> screenKey;
  // Tried in order, so literal segments listed first win over parameters.
  std::vector<RouteDefinition> children;
};

// One branch of the shell: its own navigator and stack of pages.
struct ShellBranchDefinition {
  // Labels the branch's navigator ("chats").
  QString navigatorKey;
  // Where going to the branch afresh starts.
  QString initialLocation;
  std::vector<RouteDefinition> routes;
};

// Every route: the shell's branches, then the routes on the root navigator.
struct RouteTable {
  std::vector<ShellBranchDefinition> branches;
  std::vector<RouteDefinition> routes;
};

}  // namespace talvio
