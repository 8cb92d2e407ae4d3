/*
 * Asks before blocking a person, sends block and unblock requests, and words their outcomes as
 * short notes. Blocking returns to its caller as soon as the user has confirmed and leaves the
 * request to a detached task; unblocking waits for the answer itself. Both fetch the messenger and
 * the actions before their first wait, because the widget they start from may be destroyed during
 * it. The notes share one helper, so a new one takes the place of the one on show.
 */
#include "features/blocking/presentation/blocking_flows.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_dialogs.h"
#include "features/blocking/application/blocking_providers.h"
#include "l10n/app_localizations.h"

#include <QPointer>

namespace talvio {

namespace {

void note(SnackBarMessenger* messenger, const QString& text, const QString& key) {
  if (!messenger) return;
  messenger->hideCurrentSnackBar();
  messenger->showSnackBar(SnackBar{text, std::chrono::milliseconds(4000), key});
}

// Takes its arguments by value: confirmAndBlock has returned by the time the answer comes, and the
// shared pointer keeps the actions alive until then. Success shows nothing.
QCoro::Task<> blockInBackground(std::shared_ptr<BlockActions> actions, QString userId, QString name,
                                QPointer<SnackBarMessenger> messenger) {
  auto blocking = actions->block(userId);
  const Result<void> result = co_await std::move(blocking);
  if (const Err* err = result.err()) {
    // The messenger's host, not the opener: the screen may have gone during the wait.
    const AppLocalizations& texts = AppLocalizations::ofOrEnglish(messenger ? messenger->host() : nullptr);
    showBlockFailedNote(messenger.data(), texts, err->failure, name);
  }
}

}  // namespace

void showBlockFailedNote(SnackBarMessenger* messenger, const AppLocalizations& texts, const AppFailure& failure,
                         const QString& name) {
  if (failure.is<AppFailureSessionRevoked>()) return;
  const QString shown = displayPersonName(name, texts);
  // A person who was not found gets the wording for someone unavailable; other failures get the
  // general one.
  note(messenger, failure.is<AppFailureNotFound>() ? texts.newChatPersonUnavailable(shown) : texts.blockFailed(shown),
       QStringLiteral("block.failedNote"));
}

void showUnblockFailedNote(SnackBarMessenger* messenger, const AppLocalizations& texts, const AppFailure& failure,
                           const QString& name) {
  if (failure.is<AppFailureSessionRevoked>()) return;
  note(messenger, texts.unblockFailed(displayPersonName(name, texts)), QStringLiteral("block.failedNote"));
}

void showUnblockedNote(SnackBarMessenger* messenger, const AppLocalizations& texts, const QString& name) {
  note(messenger, texts.unblockedNote(displayPersonName(name, texts)), QStringLiteral("block.unblockedNote"));
}

QCoro::Task<bool> showBlockPersonDialog(QWidget* opener, QString name) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(opener);
  const QString shown = displayPersonName(name, texts);
  auto asking = showTlKeyedConfirmDialog(opener, texts.blockConfirmTitle(shown), texts.blockConfirmBody(shown),
                                         texts.blockConfirm(), QStringLiteral("block.confirm"),
                                         QStringLiteral("block.cancel"), true);
  co_return co_await std::move(asking);
}

QCoro::Task<bool> confirmAndBlock(QWidget* context, ProviderContainer& container, QString name, QString userId) {
  // Taken first: the dialog and the screen may be gone later.
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(context);
  // The pointer turns null when the widget is destroyed, which the check after the dialog relies
  // on.
  QPointer<QWidget> mounted(context);
  const std::shared_ptr<BlockActions> actions = container.read(blockActionsProvider.notifier());
  auto asking = showBlockPersonDialog(context, name);
  const bool confirmed = co_await std::move(asking);
  // A confirmation whose opener has gone meanwhile counts as none: nothing is blocked and the
  // result is false.
  if (!confirmed || !mounted) co_return false;
  spawn(blockInBackground(actions, userId, name, messenger));
  co_return true;
}

QCoro::Task<> unblockWithNote(QWidget* context, ProviderContainer& container, QString name, QString userId) {
  // Held weakly, as the wait below may outlast the widget; the texts are then looked up with a
  // null view.
  QPointer<QWidget> view = context;
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(context);
  const std::shared_ptr<BlockActions> actions = container.read(blockActionsProvider.notifier());
  auto unblocking = actions->unblock(userId);
  const Result<void> result = co_await std::move(unblocking);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(view);
  if (const Err* err = result.err()) {
    showUnblockFailedNote(messenger.data(), texts, err->failure, name);
  } else {
    showUnblockedNote(messenger.data(), texts, name);
  }
}

}  // namespace talvio
