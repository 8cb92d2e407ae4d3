/*
 * Turns a location into the chain of routes that covers its whole path, by a depth-first search
 * over the route table. The two matching functions call each other, one level of routes per step,
 * and fill one shared list that is rolled back when a route leads nowhere. Shell branches are
 * tried before the root routes, and the first full match wins.
 */
#include "core/router/route_match.h"

#include "core/router/location_text.h"

namespace talvio {

namespace {

struct Matcher {
  QStringList segments;
  RouteMatchList& list;

  // Matches `routes` against the segments from `index`; fills the list on success.
  bool matchAny(const std::vector<RouteDefinition>& routes, int index, const QString& parentPattern) {
    for (const RouteDefinition& route : routes) {
      // A route may add itself and its parameters before its children fail, so both are restored
      // before the next sibling is tried.
      const std::size_t matchesBefore = list.matches.size();
      const auto parametersBefore = list.pathParameters;
      if (matchRoute(route, index, parentPattern)) return true;
      list.matches.resize(matchesBefore);
      list.pathParameters = parametersBefore;
    }
    return false;
  }

  bool matchRoute(const RouteDefinition& route, int index, const QString& parentPattern) {
    const QString relative = route.path.startsWith(QLatin1Char('/')) ? route.path.mid(1) : route.path;
    const QStringList pattern = relative.split(QLatin1Char('/'));
    if (index + pattern.size() > segments.size()) return false;
    for (int i = 0; i < pattern.size(); ++i) {
      const QString& segment = segments[index + i];
      if (pattern[i].startsWith(QLatin1Char(':'))) {
        // "/chats//" splits into "chats" and an empty segment, which no parameter accepts.
        if (segment.isEmpty()) return false;
        // Decoded only after the split, so an encoded slash stays inside its value.
        list.pathParameters.insert(pattern[i].mid(1), decodePathSegment(segment));
      } else if (pattern[i] != segment) {
        return false;
      }
    }
    const int end = index + static_cast<int>(pattern.size());
    const QString fullPath = parentPattern + QLatin1Char('/') + relative;
    // Points into the table, which must outlive the list unchanged.
    list.matches.push_back({&route, QLatin1Char('/') + segments.mid(0, end).join(QLatin1Char('/')), fullPath});
    if (end == segments.size()) return true;
    return matchAny(route.children, end, fullPath);
  }
};

}  // namespace

RouteState RouteMatchList::stateAt(std::size_t index, const QString& pageKey) const {
  const RouteMatch& match = matches.at(index);
  return RouteState{uri,           match.matchedLocation, match.route->name, match.fullPath, pathParameters,
                    queryParameters, extra,               pageKey};
}

RouteMatchList matchLocation(const RouteTable& table, const QString& location, std::any extra) {
  RouteMatchList list;
  list.uri = location;
  list.extra = std::move(extra);
  const auto parsed = LocationText::parse(location);
  // Only a bare absolute path can match; the list still carries the location and extra.
  if (!parsed || !parsed->scheme.isEmpty() || parsed->authority || !parsed->path.startsWith(QLatin1Char('/'))) {
    return list;
  }
  list.path = parsed->path;
  list.queryParameters = parsed->queryParameters();

  QString path = parsed->path.mid(1);
  // One trailing slash is ignored: "/chats/" matches like "/chats".
  if (path.endsWith(QLatin1Char('/'))) path.chop(1);
  if (path.isEmpty()) return list;
  Matcher matcher{path.split(QLatin1Char('/')), list};
  for (std::size_t b = 0; b < table.branches.size(); ++b) {
    if (matcher.matchAny(table.branches[b].routes, 0, QString())) {
      list.branch = static_cast<int>(b);
      return list;
    }
  }
  matcher.matchAny(table.routes, 0, QString());
  return list;
}

}  // namespace talvio
