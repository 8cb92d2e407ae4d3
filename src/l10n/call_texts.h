#pragma once

#include <QString>

namespace talvio {

class AppLocalizations;

// The English texts of the call surfaces, the call bar and the calls view:
// the calls block of the catalogue, reached through the app's catalogue.
class CallTexts {
 public:
  static const CallTexts& of(const AppLocalizations& texts);

  // Status lines.
  QString connecting() const { return QStringLiteral("Connecting"); }
  QString reconnecting() const { return QStringLiteral("Reconnecting"); }
  QString calling() const { return QStringLiteral("Calling"); }
  QString incomingVideoCall() const { return QStringLiteral("Incoming video call"); }
  QString incomingVoiceCall() const { return QStringLiteral("Incoming voice call"); }
  // Pills.
  QString weakConnection() const { return QStringLiteral("Weak connection. Trying to reconnect."); }
  QString noMicrophone() const { return QStringLiteral("No microphone found"); }
  QString youAreMuted() const { return QStringLiteral("You are muted"); }
  QString connectionLost() const { return QStringLiteral("Connection lost"); }
  // Controls.
  QString mute() const { return QStringLiteral("Mute"); }
  QString unmute() const { return QStringLiteral("Unmute"); }
  QString video() const { return QStringLiteral("Video"); }
  QString camera() const { return QStringLiteral("Camera"); }
  QString end() const { return QStringLiteral("End"); }
  QString decline() const { return QStringLiteral("Decline"); }
  QString voiceOnly() const { return QStringLiteral("Voice only"); }
  QString accept() const { return QStringLiteral("Accept"); }
  QString close() const { return QStringLiteral("Close"); }
  QString message() const { return QStringLiteral("Message"); }
  QString callAgain() const { return QStringLiteral("Call again"); }
  // Own camera and self view.
  QString you() const { return QStringLiteral("You"); }
  QString yourCamera() const { return QStringLiteral("Your camera"); }
  QString yourCameraPreview() const { return QStringLiteral("Your camera preview"); }
  QString cameraOff() const { return QStringLiteral("Camera off"); }
  QString yourCameraIsOff() const { return QStringLiteral("Your camera is off"); }
  QString noCameraFound() const { return QStringLiteral("No camera found"); }
  // End reasons.
  QString noAnswer() const { return QStringLiteral("No answer"); }
  QString callDeclined() const { return QStringLiteral("Call declined"); }
  QString busyElsewhere() const { return QStringLiteral("Busy on another call"); }
  QString callFailed() const { return QStringLiteral("Call failed"); }
  QString notAvailable() const { return QStringLiteral("Not available for calls"); }
  QString callsUnavailable() const { return QStringLiteral("Calls are not available right now"); }
  QString inCallElsewhere() const { return QStringLiteral("You are on a call on another device"); }
  // Title bar and closing.
  QString productName() const { return QStringLiteral("Talvio"); }
  QString minimise() const { return QStringLiteral("Minimise"); }
  QString maximise() const { return QStringLiteral("Maximise"); }
  QString restore() const { return QStringLiteral("Restore"); }
  QString endTheCall() const { return QStringLiteral("End the call?"); }
  QString keepTheCall() const { return QStringLiteral("Keep the call"); }
  QString endCall() const { return QStringLiteral("End call"); }
  // Permission pages.
  QString microphoneTitle() const { return QStringLiteral("Allow the microphone to make calls"); }
  QString microphoneBody() const {
    return QStringLiteral(
        "Talvio uses the microphone only during calls and while you record a voice message. Your computer will ask "
        "you to confirm.");
  }
  QString microphoneDeniedTitle() const { return QStringLiteral("The microphone is turned off for Talvio"); }
  QString microphoneDeniedBody() const {
    return QStringLiteral("You cannot make or answer calls until the microphone is allowed for Talvio.");
  }
  QString cameraDeniedTitle() const { return QStringLiteral("The camera is turned off for Talvio"); }
  QString cameraDeniedBody() const {
    return QStringLiteral("You can still make a voice call. To use video, the camera must be allowed for Talvio.");
  }
  QString continueLabel() const { return QStringLiteral("Continue"); }
  QString notNow() const { return QStringLiteral("Not now"); }
  QString openSettings() const { return QStringLiteral("Open Settings"); }
  QString callWithVoiceOnly() const { return QStringLiteral("Call with voice only"); }
  QString cancel() const { return QStringLiteral("Cancel"); }
  // Calls view.
  QString callsTitle() const { return QStringLiteral("Calls"); }
  QString filterAll() const { return QStringLiteral("All"); }
  QString filterMissed() const { return QStringLiteral("Missed"); }
  QString loadFailedTitle() const { return QStringLiteral("Calls did not load"); }
  QString loadFailedBody() const { return QStringLiteral("Check your connection and try again."); }
  QString tryAgain() const { return QStringLiteral("Try again"); }
  QString emptyTitle() const { return QStringLiteral("No calls yet"); }
  QString emptyBody() const {
    return QStringLiteral(
        "To call someone, open your chat with them and tap the phone or video button at the top.");
  }
  QString noMissedCalls() const { return QStringLiteral("No missed calls"); }
  QString openChat() const { return QStringLiteral("Open chat"); }
  QString deleteEntry() const { return QStringLiteral("Delete entry"); }
  QString deleteFailed() const { return QStringLiteral("The entry could not be deleted. Try again."); }
  QString chatNotOpened() const { return QStringLiteral("The chat could not be opened. Try again."); }
  // History rows.
  QString missed() const { return QStringLiteral("Missed"); }
  QString incoming() const { return QStringLiteral("Incoming"); }
  QString outgoing() const { return QStringLiteral("Outgoing"); }
  QString declined() const { return QStringLiteral("Declined"); }
  QString underOneMinute() const { return QStringLiteral("Under 1 min"); }
  // Chat header and profile.
  QString voiceCall() const { return QStringLiteral("Voice call"); }
  QString videoCall() const { return QStringLiteral("Video call"); }
};

}  // namespace talvio
