/*
 * Passes session notices on through two separate streams and works out which chat an API path
 * belongs to. Once dispose() has closed both streams, further reports have no effect.
 */
#include "core/network/session_notices.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace talvio {

bool SessionRevocation::inactive() const { return reason && reason->toUpper() == QLatin1String("SESSION_INACTIVE"); }

QString SessionRevocation::toString() const {
  return QStringLiteral("SessionRevocation(%1)").arg(reason ? *reason : QStringLiteral("no reason"));
}

std::size_t SessionRevocation::hash() const {
  // A missing reason and an empty one both hash as an empty string yet compare unequal;
  // has_value() tells them apart.
  return qHashMulti(0, token, reason.value_or(QString()), reason.has_value());
}

void SessionRevocations::report(const QString& token, std::optional<QString> reason) {
  revoked_.add(SessionRevocation{token, std::move(reason)});
}

void SessionRevocations::reportPasswordChangeRequired(const QString& token) { passwordChangeRequired_.add(token); }

void SessionRevocations::dispose() {
  revoked_.close();
  passwordChangeRequired_.close();
}

std::optional<QString> chatOfApiPath(const QString& path) {
  // Only the start is anchored: "/api/v1/mobile/chats/7/messages" captures "7".
  static const QRegularExpression kChat(QStringLiteral("^/api/v1/mobile/chats/([^/?#]+)"));
  const auto match = kChat.match(path);
  if (!match.hasMatch()) return std::nullopt;
  // A segment that is not valid percent-encoding is taken as it stands.
  static const QRegularExpression kBrokenEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
  const QString segment = match.captured(1);
  // Decoding follows the split at slashes, so "c%2F1" stays one segment and becomes "c/1".
  const QString id = segment.contains(kBrokenEscape) ? segment : QUrl::fromPercentEncoding(segment.toUtf8());
  if (id.isEmpty() || id == QLatin1String("private") || id == QLatin1String("groups")) return std::nullopt;
  return id;
}

}  // namespace talvio
