#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace talvio {

class AppLocalizations;

// What support needs to know, each part absent when its source is.
struct SupportDetails {
  std::optional<QString> appVersion;
  std::optional<QString> deviceName;
  std::optional<QString> platform;
  std::optional<QString> accountName;
  std::optional<QString> accountPhone;
  bool operator==(const SupportDetails&) const = default;
};

struct SupportDetailRow {
  QString id;
  QString label;
  QString value;
  bool operator==(const SupportDetailRow&) const = default;
};

// App version, device and, with `includeAccount`, the account, in this order.
std::vector<SupportDetailRow> supportDetailRows(const SupportDetails& details, const AppLocalizations& texts,
                                                bool includeAccount);
// "Label: value" for each row with a value.
QStringList supportDetailLines(const std::vector<SupportDetailRow>& rows);
// Two empty lines for the user to write in, then the details.
QString supportEmailBody(const QStringList& lines);
// Whether `address` can go into a mailto link as it is: one address, no
// header or query of its own ("?", "&"), no line breaks.
bool isSafeSupportAddress(const QString& address);
// mailto:address?subject=…&body=…, with CR LF line breaks in the body; none
// for an address that isSafeSupportAddress refuses.
std::optional<QUrl> supportMailtoUri(const QString& body, const QString& address, const QString& subject);

}  // namespace talvio
