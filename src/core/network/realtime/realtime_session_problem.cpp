/*
 * Classifies a server error by its code, ignoring case, and names a problem by the variant
 * alternative it holds.
 */
#include "core/network/realtime/realtime_session_problem.h"

namespace talvio {

bool RealtimeSessionError::endsSession() const {
  // An error without a code neither ends the session nor asks for a new password.
  if (!code) return false;
  const QString lower = code->toLower();
  return lower == QLatin1String("session_revoked") || lower == QLatin1String("session_inactive");
}

bool RealtimeSessionError::needsPasswordChange() const {
  return code && code->toUpper() == QLatin1String("PASSWORD_CHANGE_REQUIRED");
}

QString RealtimeSessionProblem::toString() const {
  // A new alternative without an overload here does not compile.
  struct Name {
    QString operator()(const RealtimeSessionError&) const { return QStringLiteral("RealtimeSessionError()"); }
    QString operator()(const RealtimeConnectRefused&) const { return QStringLiteral("RealtimeConnectRefused()"); }
    QString operator()(const RealtimeServerDisconnect&) const { return QStringLiteral("RealtimeServerDisconnect()"); }
  };
  return std::visit(Name{}, value_);
}

}  // namespace talvio
