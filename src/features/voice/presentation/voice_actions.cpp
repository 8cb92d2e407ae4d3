/*
 * Runs the start and the end of a voice recording as coroutines and turns their outcomes into
 * notes or dialogs. Starting asks the recording notifier first; a refusal for lack of permission
 * leads on to the microphone dialogs, which may request access and then offer the settings.
 * Widgets are held through guarded pointers because they can be destroyed while a coroutine is
 * suspended. The container is held by reference, so it must outlive the whole run.
 */
#include "features/voice/presentation/voice_actions.h"

#include "core/di/di.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_dialogs.h"
#include "features/messages/presentation/message_notes.h"
#include "features/voice/application/voice_providers.h"
#include "features/voice/application/voice_recording.h"
#include "features/voice/domain/voice_file_store.h"
#include "features/voice/domain/voice_recorder.h"
#include "l10n/app_localizations.h"
#include "l10n/voice_texts.h"

#include <QPointer>
#include <QWidget>

namespace talvio {

QCoro::Task<> startVoiceRecording(QWidget* context, ProviderContainer& container, QString chatId, bool byTap) {
  QPointer<QWidget> view = context;
  // Looked up before the first suspension, while `context` is certainly there; afterwards the
  // messenger is checked on its own, so a note can still appear when the composer has gone.
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(context);
  auto voice = container.read(voiceRecordingProvider.notifier());
  const VoiceStartOutcome outcome = co_await voice->start(std::move(chatId), byTap);
  // Only these three outcomes are told to the user; any other one ends the coroutine without a
  // message.
  if (std::holds_alternative<VoiceUnavailable>(outcome)) {
    if (messenger) showMessageNote(messenger, AppLocalizations::ofOrEnglish(view).voice().unavailable());
  } else if (const auto* refused = std::get_if<VoiceNotAllowed>(&outcome)) {
    if (view) co_await askForMicrophone(view, container, refused->access);
  } else if (std::holds_alternative<VoiceAllowedNow>(outcome)) {
    if (messenger) showMessageNote(messenger, AppLocalizations::ofOrEnglish(view).voice().allowedNow());
  }
}

QCoro::Task<> askForMicrophone(QWidget* context, ProviderContainer& container, MicrophoneAccess access) {
  QPointer<QWidget> view = context;
  // A blocked microphone skips the question and goes straight to the settings dialog; any other
  // access value is first explained and then requested.
  if (access != MicrophoneAccess::blocked) {
    const bool allow = co_await showTlConfirmDialog(view, AppLocalizations::ofOrEnglish(view).voice().askTitle(),
                                                    AppLocalizations::ofOrEnglish(view).voice().askBody(),
                                                    AppLocalizations::ofOrEnglish(view).voice().allow(),
                                                    AppLocalizations::ofOrEnglish(view).voice().notNow());
    // The view is tested again after each wait, since it may have been closed while the dialog was
    // open.
    if (!allow || !view) co_return;
    auto recorder = container.read(voiceRecorderProvider);
    const MicrophoneAccess answer = co_await recorder->requestAccess();
    // Granted access ends here without starting a recording. Any other answer falls through to the
    // settings dialog, so one call can show two dialogs in a row.
    if (!view || answer == MicrophoneAccess::granted) co_return;
  }
  const bool open = co_await showTlConfirmDialog(view, AppLocalizations::ofOrEnglish(view).voice().blockedTitle(),
                                                 AppLocalizations::ofOrEnglish(view).voice().blockedBody(),
                                                 AppLocalizations::ofOrEnglish(view).voice().openSettings(),
                                                 AppLocalizations::ofOrEnglish(view).voice().notNow());
  if (!open || !view) co_return;
  auto settings = container.read(microphoneSettingsProvider);
  co_await settings->open();
}

QCoro::Task<> finishVoiceRecording(QWidget* context, ProviderContainer& container) {
  QPointer<QWidget> view = context;
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(context);
  auto voice = container.read(voiceRecordingProvider.notifier());
  const VoiceFinishOutcome outcome = co_await voice->finish();
  // With the messenger gone there is nowhere to show a note, so the outcome is dropped; a
  // recording that was sent also passes in silence.
  if (!messenger) co_return;
  if (const auto* notSent = std::get_if<VoiceNotSent>(&outcome)) {
    showMessageFailure(messenger, notSent->failure, AppLocalizations::ofOrEnglish(view).voice().notSent());
  } else if (std::holds_alternative<VoiceTooShort>(outcome)) {
    showMessageNote(messenger, AppLocalizations::ofOrEnglish(view).voice().tooShort());
  }
}

}  // namespace talvio
