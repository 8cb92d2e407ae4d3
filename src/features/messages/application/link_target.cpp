/*
 * Finds link-like runs in a text and separately decides whether one may be opened. findLinks
 * yields offsets into the text it was given, and safeLinkTarget parses a single raw link and
 * returns a target or none. Being found therefore does not mean being openable.
 */
#include "features/messages/application/link_target.h"

#include <QRegularExpression>

namespace talvio {

std::optional<LinkTarget> safeLinkTarget(const QString& raw) {
  QString text = raw.trimmed();
  // Without a scheme the text would parse as a relative URL and fail both scheme tests below.
  if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) text.prepend(QLatin1String("https://"));
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    if (url.host().isEmpty()) return std::nullopt;
    return LinkTarget{url, url.host(), url.toDisplayString()};
  }
  if (scheme == QLatin1String("mailto")) {
    // A mail link keeps its address in the path, so a subject in the query shows up in the full
    // text but not in the host field.
    const QString address = url.path();
    if (!address.contains(QLatin1Char('@'))) return std::nullopt;
    return LinkTarget{url, address, url.toDisplayString()};
  }
  return std::nullopt;
}

QList<std::pair<qsizetype, qsizetype>> findLinks(QStringView text) {
  // The lookbehind stops a match from starting inside a word or right after an at sign or a dot.
  static const QRegularExpression pattern(
      QStringLiteral(R"((?<![\w@.])(?:[A-Za-z][A-Za-z0-9+.\-]*:(?://)?|www\.)[^\s<>"]+)"));
  QList<std::pair<qsizetype, qsizetype>> links;
  const QString owned = text.toString();
  auto matches = pattern.globalMatch(owned);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    qsizetype start = match.capturedStart();
    qsizetype end = match.capturedEnd();
    while (end > start && QStringLiteral(".,;:!?)]}'").contains(text[end - 1])) --end;
    // "word:" alone ("Note: ...") is no link.
    const QStringView found = text.mid(start, end - start);
    const qsizetype colon = found.indexOf(QLatin1Char(':'));
    if (colon >= 0 && colon == found.size() - 1) continue;
    if (colon >= 0 && !found.mid(colon).startsWith(QLatin1String("://")) &&
        !found.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) &&
        !found.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive) &&
        !found.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
      continue;
    }
    if (end > start) links.append({start, end});
  }
  return links;
}

}  // namespace talvio
