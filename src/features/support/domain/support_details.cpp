/*
 * Turns what is known about the app, device and account into labelled rows, the rows into text
 * lines, and the lines into the body of a support email, for which it can also build the mailto
 * link. A missing part travels as an empty value, which the line step drops.
 */
#include "features/support/domain/support_details.h"

#include "core/domain/phone_number.h"
#include "core/router/location_text.h"
#include "l10n/app_localizations.h"

namespace talvio {

namespace {

QString trimmed(const std::optional<QString>& part) { return part ? part->trimmed() : QString(); }

// The separator appears only between two non-empty parts; otherwise the one that has text is
// returned, or an empty string.
QString joined(const QString& first, const QString& second) {
  if (!first.isEmpty() && !second.isEmpty()) return first + QStringLiteral(" · ") + second;
  return first.isEmpty() ? second : first;
}

}  // namespace

std::vector<SupportDetailRow> supportDetailRows(const SupportDetails& details, const AppLocalizations& texts,
                                                bool includeAccount) {
  const QString version = trimmed(details.appVersion);
  // These two rows are present even when their value is empty.
  std::vector<SupportDetailRow> rows{
      {QStringLiteral("appVersion"), texts.supportAppVersion(),
       version.isEmpty() ? QString() : texts.appVersion(version)},
      {QStringLiteral("device"), texts.supportDevice(), joined(trimmed(details.deviceName), trimmed(details.platform))},
  };
  if (includeAccount) {
    const QString phone = trimmed(details.accountPhone);
    rows.push_back({QStringLiteral("account"), texts.supportAccount(),
                    joined(trimmed(details.accountName), phone.isEmpty() ? QString() : formatPhoneNational(phone))});
  }
  return rows;
}

QStringList supportDetailLines(const std::vector<SupportDetailRow>& rows) {
  QStringList lines;
  for (const SupportDetailRow& row : rows) {
    if (!row.value.isEmpty()) lines.append(row.label + QStringLiteral(": ") + row.value);
  }
  return lines;
}

QString supportEmailBody(const QStringList& lines) { return QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')); }

bool isSafeSupportAddress(const QString& address) {
  if (address.isEmpty()) return false;
  for (const QChar c : address) {
    if (c == QLatin1Char('?') || c == QLatin1Char('&') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      return false;
    }
  }
  return true;
}

std::optional<QUrl> supportMailtoUri(const QString& body, const QString& address, const QString& subject) {
  if (!isSafeSupportAddress(address)) return std::nullopt;
  QString lines = body;
  // Folding to LF first keeps existing CR LF pairs from becoming CR CR LF: "a\r\nb" and "a\nb"
  // both end as "a\r\nb".
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  // The address goes in unencoded, hence the check above. Subject and body are encoded, so an "&"
  // in them becomes "%26" and starts no new field.
  const QString text = QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + encodeUriComponent(subject) +
                       QStringLiteral("&body=") + encodeUriComponent(lines);
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

}  // namespace talvio
