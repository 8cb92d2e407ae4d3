#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace talvio {

class ProviderContainer;
enum class MicrophoneAccess;

// Starts a recording for the composer of `chatId` and tells the user what
// came of it: a note when the microphone cannot be used, the microphone
// dialogs when it is not allowed.
QCoro::Task<> startVoiceRecording(QWidget* context, ProviderContainer& container, QString chatId, bool byTap);
// Finishes the recording and sends it; a note when it was too short or not sent.
QCoro::Task<> finishVoiceRecording(QWidget* context, ProviderContainer& container);
// The microphone dialogs: asking for it, or the way to the settings.
QCoro::Task<> askForMicrophone(QWidget* context, ProviderContainer& container, MicrophoneAccess access);

}  // namespace talvio
