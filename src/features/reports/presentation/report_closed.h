#pragma once

#include "core/domain/app_failure.h"
#include "features/reports/domain/report_reason.h"

#include <QString>

#include <optional>

namespace talvio {

class AppLocalizations;
class SnackBarMessenger;

// How a report form closed.
enum class ReportClosed { sent, sentNotBlocked, gone };

// "ReportClosed.sent"
QString toString(ReportClosed closed);

// The closing of a send; none when the form stays open (failed or ignored).
std::optional<ReportClosed> reportClosedAfter(ReportSendOutcome outcome, const std::optional<AppFailure>& blockFailure);

// The sentence for a failed send.
QString reportFailureText(const AppFailure& failure, const AppLocalizations& texts);

// The note after a report closed; nothing without a messenger.
void showReportClosedNote(SnackBarMessenger* messenger, const AppLocalizations& texts, ReportClosed closed,
                          const QString& senderName);
void showReportSentNote(SnackBarMessenger* messenger, const AppLocalizations& texts);

}  // namespace talvio
