#pragma once

#include "core/router/route_definition.h"
#include "core/router/route_state.h"

#include <QMap>
#include <QString>

#include <any>
#include <vector>

namespace talvio {

// One route of a matched location.
struct RouteMatch {
  const RouteDefinition* route = nullptr;
  // The path up to and including this route's segments ("/chats/42").
  QString matchedLocation;
  // The full pattern ("/chats/:chatId").
  QString fullPath;
};

// A location matched against the route table: its routes from the outermost to
// the innermost. Without matches the location is unknown.
struct RouteMatchList {
  QString uri;
  QString path;
  QMap<QString, QString> pathParameters;
  QMap<QString, QString> queryParameters;
  std::vector<RouteMatch> matches;
  // The shell branch the routes belong to; -1 on the root navigator.
  int branch = -1;
  std::any extra;

  bool isNotFound() const { return matches.empty(); }
  bool inShell() const { return branch >= 0; }
  // What the route at `index` sees of this location, with the page key given.
  RouteState stateAt(std::size_t index, const QString& pageKey) const;
};

// Matches `location` against the table. A location that does not parse or that
// no route matches gives a list without matches.
RouteMatchList matchLocation(const RouteTable& table, const QString& location, std::any extra = {});

}  // namespace talvio
