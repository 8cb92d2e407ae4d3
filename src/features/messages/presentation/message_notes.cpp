/*
 * Shows short notes about messages in the snack bar, each replacing the current one; a failure is
 * first turned into a text by its kind.
 */
#include "features/messages/presentation/message_notes.h"

#include "core/widgets/snack_bar_messenger.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

namespace talvio {

void showMessageNote(SnackBarMessenger* messenger, const QString& text) {
  if (!messenger) return;
  messenger->hideCurrentSnackBar();
  messenger->showSnackBar(SnackBar{text, std::chrono::milliseconds(4000), QString()});
}

// The messenger is checked here too, because its host() is read before showMessageNote() runs.
void showMessageFailure(SnackBarMessenger* messenger, const AppFailure& failure, const QString& fallback) {
  if (failure.is<AppFailureSessionRevoked>() || !messenger) return;
  showMessageNote(messenger, failure.is<AppFailureNetwork>()
                                 ? AppLocalizations::ofOrEnglish(messenger->host()).messageActions().noConnection()
                                 : fallback);
}

}  // namespace talvio
