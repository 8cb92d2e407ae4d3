#pragma once

#include "core/domain/app_failure.h"
#include "features/voice/domain/microphone_access.h"

#include <QList>
#include <QString>

#include <chrono>
#include <variant>

namespace talvio {

struct VoiceRecordingIdle {
  bool operator==(const VoiceRecordingIdle&) const = default;
};
struct VoiceRecordingActive {
  // The chat whose composer started it.
  QString chatId;
  // Started by a click on the record button rather than by holding it.
  bool byTap = false;
  // The stopwatch's value, published once a second.
  std::chrono::microseconds elapsed{0};
  // The latest input level, 0..1.
  double level = 0;
  // The hold is dragged far enough to discard on release.
  bool overDiscard = false;

  bool operator==(const VoiceRecordingActive&) const = default;
  VoiceRecordingActive withElapsed(std::chrono::microseconds value) const;
  VoiceRecordingActive withLevel(double value) const;
  VoiceRecordingActive withOverDiscard(bool value) const;
};
using VoiceRecordingState = std::variant<VoiceRecordingIdle, VoiceRecordingActive>;

struct VoiceStarted {
  bool operator==(const VoiceStarted&) const = default;
};
struct VoiceBusy {
  bool operator==(const VoiceBusy&) const = default;
};
struct VoiceNotAllowed {
  MicrophoneAccess access = MicrophoneAccess::denied;
  bool operator==(const VoiceNotAllowed&) const = default;
};
struct VoiceAllowedNow {
  bool operator==(const VoiceAllowedNow&) const = default;
};
struct VoiceUnavailable {
  bool operator==(const VoiceUnavailable&) const = default;
};
using VoiceStartOutcome = std::variant<VoiceStarted, VoiceBusy, VoiceNotAllowed, VoiceAllowedNow, VoiceUnavailable>;

struct VoiceSent {
  bool operator==(const VoiceSent&) const = default;
};
struct VoiceNotSent {
  AppFailure failure;
};
struct VoiceTooShort {
  bool operator==(const VoiceTooShort&) const = default;
};
struct VoiceDiscarded {
  bool operator==(const VoiceDiscarded&) const = default;
};
using VoiceFinishOutcome = std::variant<VoiceSent, VoiceNotSent, VoiceTooShort, VoiceDiscarded>;

// A finish (send) or discard that arrived while a start was still running.
struct VoiceFinishRequest {
  bool send = false;
};

struct RecordedVoice {
  QString path;
  std::chrono::microseconds duration{0};
  qint64 sizeBytes = 0;
  QList<double> waveform;
};

inline constexpr std::chrono::microseconds kLongestVoiceRecording{900'000'000};
inline constexpr std::chrono::microseconds kShortestVoiceRecording{1'000'000};
inline constexpr int kVoiceWaveformBars = 40;

// The 40 bars of a recording from its levels: each the peak of its stretch,
// within 0.05..1.0, rounded to two decimals; 40 bars of 0.1 without levels.
QList<double> waveformOf(const QList<double>& levels);

}  // namespace talvio
