/*
 * Gives report reasons and send outcomes their fixed strings and prepares typed details for
 * sending. The switches have no default, so a compiler can warn when a new enumerator is not
 * handled; until it is, the new value falls through to the last return.
 */
#include "features/reports/domain/report_reason.h"

#include "core/domain/message_text.h"

namespace talvio {

namespace {
// The form limits its field with a constant of its own, also 1000; change both together.
constexpr int maxDetailsLength = 1000;
}  // namespace

// The form builds its rows in this order. The list is made on the first call and lives until the
// program ends, so the reference stays valid.
const QList<ReportReason>& allReportReasons() {
  static const QList<ReportReason> reasons{ReportReason::spam, ReportReason::harassment, ReportReason::inappropriate,
                                           ReportReason::other};
  return reasons;
}

QString wireValueOf(ReportReason reason) {
  switch (reason) {
    case ReportReason::spam:
      return QStringLiteral("SPAM");
    case ReportReason::harassment:
      return QStringLiteral("HARASSMENT");
    case ReportReason::inappropriate:
      return QStringLiteral("INAPPROPRIATE");
    case ReportReason::other:
      break;
  }
  return QStringLiteral("OTHER");
}

QString toString(ReportReason reason) {
  switch (reason) {
    case ReportReason::spam:
      return QStringLiteral("ReportReason.spam");
    case ReportReason::harassment:
      return QStringLiteral("ReportReason.harassment");
    case ReportReason::inappropriate:
      return QStringLiteral("ReportReason.inappropriate");
    case ReportReason::other:
      break;
  }
  return QStringLiteral("ReportReason.other");
}

QString toString(ReportSendOutcome outcome) {
  switch (outcome) {
    case ReportSendOutcome::sent:
      return QStringLiteral("ReportSendOutcome.sent");
    case ReportSendOutcome::gone:
      return QStringLiteral("ReportSendOutcome.gone");
    case ReportSendOutcome::failed:
      return QStringLiteral("ReportSendOutcome.failed");
    case ReportSendOutcome::ignored:
      break;
  }
  return QStringLiteral("ReportSendOutcome.ignored");
}

std::optional<QString> reportDetailsToSend(const QString& details) {
  const QString trimmed = details.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // The cut can end in white space: 999 letters, a space and more text are cut to 1000 with the
  // space last, and the loop brings that to 999.
  QString cut = truncateToTextLength(trimmed, maxDetailsLength);
  while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
  return cut;
}

}  // namespace talvio
