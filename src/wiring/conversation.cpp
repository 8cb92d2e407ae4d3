// What the conversation takes from the features above it: reporting a message.

#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/widgets/snack_bar_messenger.h"
#include "features/messages/presentation/report_message_flow.h"
#include "features/reports/presentation/report_closed.h"
#include "features/reports/presentation/report_message_screens.h"
#include "l10n/app_localizations.h"

#include <QPointer>

#include <any>

namespace talvio {

namespace {

// Runs the report as a dialog without a router and as a pushed page with one. The result is a
// function the caller runs to show the closing note, or an empty one when there is none.
QCoro::Task<std::function<void()>> reportFromConversation(QWidget* from, ProviderContainer& container,
                                                          AppRouter* router, QString chatId, Message message,
                                                          QString senderName) {
  // The widget may be gone once the report closes; QPointer then reads null instead of dangling.
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(from);
  std::optional<ReportClosed> closed;
  if (!router) {
    auto showing = showReportMessageDialog(from, container, message);
    closed = co_await std::move(showing);
  } else {
    // The route needs the message's id, so it must be set here.
    auto pushing = router->push(AppRoutes::reportMessage(chatId, *message.id), std::any(message));
    const std::any result = co_await std::move(pushing);
    // A page closed with no result or another type leaves closed empty.
    if (const auto* pushed = std::any_cast<ReportClosed>(&result)) closed = *pushed;
  }
  if (!closed) co_return std::function<void()>();
  co_return [messenger, how = *closed, senderName] {
    showReportClosedNote(messenger, AppLocalizations::english(), how, senderName);
  };
}

// The flow is assigned during static initialization; the comma expression only gives the constant
// its value.
const bool reportFlowFilled = (reportMessageFlow() = reportFromConversation, true);

}  // namespace

}  // namespace talvio
