#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

enum class ReportReason { spam, harassment, inappropriate, other };

// Every reason, in order.
const QList<ReportReason>& allReportReasons();
// "SPAM", "HARASSMENT", "INAPPROPRIATE", "OTHER".
QString wireValueOf(ReportReason reason);
// "ReportReason.spam"
QString toString(ReportReason reason);

// How a send of a report form ended.
enum class ReportSendOutcome { sent, gone, failed, ignored };
// "ReportSendOutcome.sent"
QString toString(ReportSendOutcome outcome);

// The details as sent: trimmed, at most 1000 code points cut at a character
// boundary and trimmed again at the end; none when nothing is left.
std::optional<QString> reportDetailsToSend(const QString& details);

}  // namespace talvio
