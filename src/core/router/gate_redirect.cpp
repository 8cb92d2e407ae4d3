/*
 * Decides from the gate and a location alone whether navigation stays or goes elsewhere. A closed
 * gate lets its own paths through and sends the rest to its first path, some gates storing the
 * wanted location in "from". Once signed in, a gate path gives way to that stored location, or to
 * the chats. So "/calls" under a locked gate becomes "/locked?from=%2Fcalls", and after unlocking
 * "/calls" again.
 */
#include "core/router/gate_redirect.h"

#include "core/router/app_routes.h"
#include "core/router/location_text.h"

namespace talvio {

namespace {

const QString fromParameter = QStringLiteral("from");

// Encoding keeps the target's own "?" and "&" inside the one value.
QString withReturnTarget(const QString& home, const std::optional<QString>& target) {
  if (!target) return home;
  return home + QLatin1Char('?') + fromParameter + QLatin1Char('=') + encodeQueryValue(*target);
}

}  // namespace

const QStringList& allowedPathsOf(const AppGate& gate) {
  static const QStringList none;
  static const QStringList starting{AppRoutes::starting};
  static const QStringList signedOut{AppRoutes::signIn, AppRoutes::requestAccess, AppRoutes::signInSupport};
  static const QStringList pending{AppRoutes::pending};
  static const QStringList newPassword{AppRoutes::newPassword};
  static const QStringList deviceWaiting{AppRoutes::deviceWaiting};
  static const QStringList blocked{AppRoutes::blocked};
  static const QStringList locked{AppRoutes::locked};
  static const QStringList appLockSetup{AppRoutes::appLockSetup};
  // Indexed by the gate variant's index, so this order must follow that of its alternatives.
  static const QStringList* const byGate[] = {&starting, &signedOut, &pending, &newPassword, &deviceWaiting,
                                              &blocked,  &locked,    &appLockSetup, &none};
  return *byGate[gate.variant().index()];
}

bool carriesFrom(const AppGate& gate) {
  return gate.is<AppGateStarting>() || gate.is<AppGateLocked>() || gate.is<AppGateAppLockSetup>();
}

bool isReturnablePath(const QString& path) {
  return path.startsWith(QLatin1Char('/')) && path != QLatin1String("/") && !AppRoutes::isGatePath(path) &&
         !AppRoutes::isDeveloperPath(path);
}

bool isSafeReturn(const QString& from) {
  // "//host/path" also begins with "/" but names a host, so it is refused before parsing.
  if (!from.startsWith(QLatin1Char('/')) || from.startsWith(QLatin1String("//"))) return false;
  const auto location = LocationText::parse(from);
  return location && location->scheme.isEmpty() && !location->authority && isReturnablePath(location->path);
}

std::optional<QString> resolveRedirect(const AppGate& gate, const QString& location) {
  // A location that cannot be parsed is judged as if it were the chats.
  const LocationText uri = LocationText::parse(location).value_or(LocationText{{}, {}, AppRoutes::chats, {}});
  const QString path = uri.path.isEmpty() ? QStringLiteral("/") : uri.path;

  if (gate.isSignedIn()) {
    if (AppRoutes::isGatePath(path)) {
      // A missing "from" yields an empty string, which isSafeReturn rejects, so the chats are
      // shown.
      const auto from = uri.queryParameters().value(fromParameter);
      return isSafeReturn(from) ? from : AppRoutes::chats;
    }
    if (path == QLatin1String("/") || AppRoutes::isDeveloperPath(path)) return AppRoutes::chats;
    return std::nullopt;
  }

  const QStringList& allowed = allowedPathsOf(gate);
  // Only the path is compared, so "/locked?from=%2Fcalls" stays put and keeps its "from".
  if (allowed.contains(path)) return std::nullopt;
  // first() needs a non-empty list; signed-in, the gate with none, has already returned above.
  if (!carriesFrom(gate)) return allowed.first();

  std::optional<QString> target;
  if (isReturnablePath(path)) {
    // The query belongs to the target: without it "/chats/people/u1?chat=c9" would come back
    // without its chat.
    target = uri.query.isEmpty() ? path : path + QLatin1Char('?') + uri.query;
  } else if (AppRoutes::isGatePath(path)) {
    // Moving from one gate screen to another hands the stored target on instead of nesting it:
    // "/starting?from=%2Fcalls" under a locked gate becomes "/locked?from=%2Fcalls".
    const auto parameters = uri.queryParameters();
    if (const auto from = parameters.constFind(fromParameter); from != parameters.cend() && isSafeReturn(*from)) {
      target = *from;
    }
  }
  return withReturnTarget(allowed.first(), target);
}

}  // namespace talvio
