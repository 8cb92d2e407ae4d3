/*
 * Supplies the wording for recording, sending and playing voice messages and for getting access to
 * the microphone. The permission texts form two groups: one asks for access, the other sends the
 * reader to Settings once it is blocked. The methods return constants and share no state, so the
 * caller tracks which stage applies.
 */
#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of recording and playing voice messages.
class VoiceTexts {
 public:
  virtual ~VoiceTexts() = default;

  // For a microphone that may be used but does not work, so it names the device and other apps,
  // not permission.
  virtual QString unavailable() const {
    return QStringLiteral(
        "The microphone could not be used. Check that it is connected and not in use by another app.");
  }
  // Tells the reader to hold again, as the press that led to the permission question does not
  // itself record.
  virtual QString allowedNow() const { return QStringLiteral("Hold the microphone to record."); }
  // Adds that letting go sends, which a press that was too short has not made clear.
  virtual QString tooShort() const { return QStringLiteral("Hold the microphone to record, and let go to send."); }
  virtual QString notSent() const {
    return QStringLiteral("The voice message was not sent. Check your connection and try again.");
  }
  virtual QString notPlayed() const { return QStringLiteral("The voice message could not be played."); }
  virtual QString notNow() const { return QStringLiteral("Not now"); }
  virtual QString blockedTitle() const { return QStringLiteral("The microphone is off for Talvio"); }
  virtual QString blockedBody() const {
    return QStringLiteral("To record voice messages, allow Talvio to use the microphone in Settings.");
  }
  virtual QString openSettings() const { return QStringLiteral("Open Settings"); }
  virtual QString askTitle() const { return QStringLiteral("Allow the microphone?"); }
  virtual QString askBody() const {
    return QStringLiteral("Talvio uses the microphone only while you record a voice message.");
  }
  virtual QString allow() const { return QStringLiteral("Allow"); }
  virtual QString recording() const { return QStringLiteral("Recording…"); }
  virtual QString discardRecording() const { return QStringLiteral("Discard recording"); }
  virtual QString sendVoice() const { return QStringLiteral("Send voice message"); }
  virtual QString play() const { return QStringLiteral("Play voice message"); }
  virtual QString pause() const { return QStringLiteral("Pause voice message"); }
};

}  // namespace talvio
