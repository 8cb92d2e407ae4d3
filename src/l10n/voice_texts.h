#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of recording and playing voice messages.
struct VoiceTexts {
  static QString unavailable() {
    return QStringLiteral(
        "The microphone could not be used. Check that it is connected and not in use by another app.");
  }
  static QString allowedNow() { return QStringLiteral("Hold the microphone to record."); }
  static QString tooShort() { return QStringLiteral("Hold the microphone to record, and let go to send."); }
  static QString notSent() {
    return QStringLiteral("The voice message was not sent. Check your connection and try again.");
  }
  static QString notPlayed() { return QStringLiteral("The voice message could not be played."); }
  static QString notNow() { return QStringLiteral("Not now"); }
  static QString blockedTitle() { return QStringLiteral("The microphone is off for Talvio"); }
  static QString blockedBody() {
    return QStringLiteral("To record voice messages, allow Talvio to use the microphone in Settings.");
  }
  static QString openSettings() { return QStringLiteral("Open Settings"); }
  static QString askTitle() { return QStringLiteral("Allow the microphone?"); }
  static QString askBody() {
    return QStringLiteral("Talvio uses the microphone only while you record a voice message.");
  }
  static QString allow() { return QStringLiteral("Allow"); }
  static QString recording() { return QStringLiteral("Recording…"); }
  static QString discardRecording() { return QStringLiteral("Discard recording"); }
  static QString sendVoice() { return QStringLiteral("Send voice message"); }
  static QString play() { return QStringLiteral("Play voice message"); }
  static QString pause() { return QStringLiteral("Pause voice message"); }
};

}  // namespace talvio
