/*
 * Turns the end of a send into what the user is told. reportClosedAfter() comes first: a value
 * means the form closes and can go to showReportClosedNote(), while no value means it stays open,
 * where reportFailureText() words a stored failure.
 */
#include "features/reports/presentation/report_closed.h"

#include "core/widgets/snack_bar_messenger.h"
#include "features/auth/application/auth_form_texts.h"
#include "l10n/app_localizations.h"

namespace talvio {

namespace {

// Hides the current note first, so the new one takes its place, and shows it for four seconds.
void note(SnackBarMessenger* messenger, const QString& text, const QString& key) {
  if (!messenger) return;
  messenger->hideCurrentSnackBar();
  messenger->showSnackBar(SnackBar{text, std::chrono::milliseconds(4000), key});
}

}  // namespace

QString toString(ReportClosed closed) {
  switch (closed) {
    case ReportClosed::sent:
      return QStringLiteral("ReportClosed.sent");
    case ReportClosed::sentNotBlocked:
      return QStringLiteral("ReportClosed.sentNotBlocked");
    case ReportClosed::gone:
      break;
  }
  return QStringLiteral("ReportClosed.gone");
}

std::optional<ReportClosed> reportClosedAfter(ReportSendOutcome outcome,
                                              const std::optional<AppFailure>& blockFailure) {
  switch (outcome) {
    case ReportSendOutcome::sent:
      // A block that failed because the session was revoked is reported as plain sent, much as
      // send() stores no failure when the report itself meets a revoked session.
      if (blockFailure && !blockFailure->is<AppFailureSessionRevoked>()) return ReportClosed::sentNotBlocked;
      return ReportClosed::sent;
    case ReportSendOutcome::gone:
      return ReportClosed::gone;
    case ReportSendOutcome::failed:
    case ReportSendOutcome::ignored:
      break;
  }
  return std::nullopt;
}

QString reportFailureText(const AppFailure& failure, const AppLocalizations& texts) {
  if (failure.is<AppFailureNetwork>()) return texts.reportNetworkError();
  // The sentence is built from the wait the failure carries.
  if (const auto* limited = failure.as<AppFailureRateLimited>()) return rateLimitText(texts, limited->retryAfter);
  // Everything else ends here, including the validation failure the repository makes of a 400.
  return texts.reportUnknownError();
}

void showReportSentNote(SnackBarMessenger* messenger, const AppLocalizations& texts) {
  note(messenger, texts.reportSentNote(), QStringLiteral("report.sentNote"));
}

void showReportClosedNote(SnackBarMessenger* messenger, const AppLocalizations& texts, ReportClosed closed,
                          const QString& senderName) {
  switch (closed) {
    case ReportClosed::gone:
      note(messenger, texts.reportGone(), QString());
      return;
    case ReportClosed::sentNotBlocked:
      // The name goes through displayPersonName() here, so callers can pass it as stored.
      note(messenger, texts.reportSentBlockFailed(displayPersonName(senderName, texts)), QString());
      return;
    case ReportClosed::sent:
      break;
  }
  showReportSentNote(messenger, texts);
}

}  // namespace talvio
