/*
 * Holds the English wording for calls as virtual const methods, each with its text as the default
 * body. A subclass that overrides some of them returns English for the rest, with no compile error
 * to show that a text was left out. The class has no data and its text methods take no arguments,
 * so they can be called in any order and the result depends only on the type of the object.
 */
#pragma once

#include <QString>

namespace talvio {

class AppLocalizations;

// The English texts of the call surfaces, the call bar and the calls view:
// the calls block of the catalogue (`texts.calls()`).
class CallTexts {
 public:
  // Lets a subclass be deleted through a CallTexts pointer, which would be undefined behaviour
  // without a virtual destructor.
  virtual ~CallTexts() = default;

  // Status lines.
  virtual QString connecting() const { return QStringLiteral("Connecting"); }
  // QStringLiteral lays out the characters at compile time, so returning a QString by value does
  // not copy the text.
  virtual QString reconnecting() const { return QStringLiteral("Reconnecting"); }
  virtual QString calling() const { return QStringLiteral("Calling"); }
  virtual QString incomingVideoCall() const { return QStringLiteral("Incoming video call"); }
  virtual QString incomingVoiceCall() const { return QStringLiteral("Incoming voice call"); }
  // Pills.
  virtual QString weakConnection() const { return QStringLiteral("Weak connection. Trying to reconnect."); }
  virtual QString noMicrophone() const { return QStringLiteral("No microphone found"); }
  // Describes a state, while mute() and unmute() name actions, so the three are not
  // interchangeable.
  virtual QString youAreMuted() const { return QStringLiteral("You are muted"); }
  virtual QString connectionLost() const { return QStringLiteral("Connection lost"); }
  // Controls.
  virtual QString mute() const { return QStringLiteral("Mute"); }
  virtual QString unmute() const { return QStringLiteral("Unmute"); }
  virtual QString video() const { return QStringLiteral("Video"); }
  virtual QString camera() const { return QStringLiteral("Camera"); }
  virtual QString end() const { return QStringLiteral("End"); }
  virtual QString decline() const { return QStringLiteral("Decline"); }
  virtual QString voiceOnly() const { return QStringLiteral("Voice only"); }
  virtual QString accept() const { return QStringLiteral("Accept"); }
  virtual QString close() const { return QStringLiteral("Close"); }
  virtual QString message() const { return QStringLiteral("Message"); }
  virtual QString callAgain() const { return QStringLiteral("Call again"); }
  // Own camera and self view.
  virtual QString you() const { return QStringLiteral("You"); }
  virtual QString yourCamera() const { return QStringLiteral("Your camera"); }
  virtual QString yourCameraPreview() const { return QStringLiteral("Your camera preview"); }
  virtual QString cameraOff() const { return QStringLiteral("Camera off"); }
  virtual QString yourCameraIsOff() const { return QStringLiteral("Your camera is off"); }
  virtual QString noCameraFound() const { return QStringLiteral("No camera found"); }
  // End reasons.
  virtual QString noAnswer() const { return QStringLiteral("No answer"); }
  // A full phrase, unlike declined(), which gives the bare word; rewording one leaves the other as
  // it is.
  virtual QString callDeclined() const { return QStringLiteral("Call declined"); }
  virtual QString busyElsewhere() const { return QStringLiteral("Busy on another call"); }
  virtual QString callFailed() const { return QStringLiteral("Call failed"); }
  virtual QString notAvailable() const { return QStringLiteral("Not available for calls"); }
  virtual QString callsUnavailable() const { return QStringLiteral("Calls are not available right now"); }
  virtual QString inCallElsewhere() const { return QStringLiteral("You are on a call on another device"); }
  // Title bar and closing.
  virtual QString productName() const { return QStringLiteral("Talvio"); }
  virtual QString minimise() const { return QStringLiteral("Minimise"); }
  virtual QString maximise() const { return QStringLiteral("Maximise"); }
  virtual QString restore() const { return QStringLiteral("Restore"); }
  // A question that keepTheCall() and endCall() answer, so the three need to be reworded together.
  virtual QString endTheCall() const { return QStringLiteral("End the call?"); }
  virtual QString keepTheCall() const { return QStringLiteral("Keep the call"); }
  virtual QString endCall() const { return QStringLiteral("End call"); }
  // Permission pages.
  virtual QString microphoneTitle() const { return QStringLiteral("Allow the microphone to make calls"); }
  // Tells the user when the microphone is used, so the wording must change if another feature
  // starts to record.
  virtual QString microphoneBody() const {
    // The adjacent literals join into one string; the space after "ask" keeps it apart from "you".
    return QStringLiteral(
        "Talvio uses the microphone only during calls and while you record a voice message. Your computer will ask "
        "you to confirm.");
  }
  // The product name is spelled out here and in four other permission texts, so overriding
  // productName() does not change them.
  virtual QString microphoneDeniedTitle() const { return QStringLiteral("The microphone is turned off for Talvio"); }
  virtual QString microphoneDeniedBody() const {
    return QStringLiteral("You cannot make or answer calls until the microphone is allowed for Talvio.");
  }
  virtual QString cameraDeniedTitle() const { return QStringLiteral("The camera is turned off for Talvio"); }
  // Offers a voice call as the way on, whereas microphoneDeniedBody() rules out calls altogether.
  // Both have to match what the call code permits.
  virtual QString cameraDeniedBody() const {
    return QStringLiteral("You can still make a voice call. To use video, the camera must be allowed for Talvio.");
  }
  // The plain word is a C++ keyword and cannot be a method name, hence the suffix.
  virtual QString continueLabel() const { return QStringLiteral("Continue"); }
  virtual QString notNow() const { return QStringLiteral("Not now"); }
  virtual QString openSettings() const { return QStringLiteral("Open Settings"); }
  virtual QString callWithVoiceOnly() const { return QStringLiteral("Call with voice only"); }
  virtual QString cancel() const { return QStringLiteral("Cancel"); }
  // Calls view.
  virtual QString callsTitle() const { return QStringLiteral("Calls"); }
  virtual QString filterAll() const { return QStringLiteral("All"); }
  // Returns the same word as missed(), but a language that needs a plural for the filter and a
  // singular for a row can override each separately.
  virtual QString filterMissed() const { return QStringLiteral("Missed"); }
  virtual QString loadFailedTitle() const { return QStringLiteral("Calls did not load"); }
  virtual QString loadFailedBody() const { return QStringLiteral("Check your connection and try again."); }
  virtual QString tryAgain() const { return QStringLiteral("Try again"); }
  virtual QString emptyTitle() const { return QStringLiteral("No calls yet"); }
  // Points to the buttons by kind and position, so it has to follow any change to the layout of
  // the chat header.
  virtual QString emptyBody() const {
    return QStringLiteral(
        "To call someone, open your chat with them and tap the phone or video button at the top.");
  }
  virtual QString noMissedCalls() const { return QStringLiteral("No missed calls"); }
  virtual QString openChat() const { return QStringLiteral("Open chat"); }
  virtual QString deleteEntry() const { return QStringLiteral("Delete entry"); }
  virtual QString deleteFailed() const { return QStringLiteral("The entry could not be deleted. Try again."); }
  virtual QString chatNotOpened() const { return QStringLiteral("The chat could not be opened. Try again."); }
  // History rows.
  virtual QString missed() const { return QStringLiteral("Missed"); }
  virtual QString incoming() const { return QStringLiteral("Incoming"); }
  virtual QString outgoing() const { return QStringLiteral("Outgoing"); }
  virtual QString declined() const { return QStringLiteral("Declined"); }
  // A fixed phrase with no number to fill in: a call of 45 seconds fits it, one of 60 seconds does
  // not, and this class has no text for longer durations.
  virtual QString underOneMinute() const { return QStringLiteral("Under 1 min"); }
  // Chat header and profile.
  virtual QString voiceCall() const { return QStringLiteral("Voice call"); }
  // incomingVideoCall() has its own literal and is not built from this one, so a new term for a
  // video call must be changed in both.
  virtual QString videoCall() const { return QStringLiteral("Video call"); }
};

}  // namespace talvio
