#pragma once

#include "core/utils/reactive/stream.h"
#include "features/voice/domain/microphone_access.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <variant>

namespace talvio {

struct RecordingStarted {
  bool operator==(const RecordingStarted&) const = default;
};
struct RecordingNotAllowed {
  MicrophoneAccess access = MicrophoneAccess::denied;
  bool operator==(const RecordingNotAllowed&) const = default;
};
struct RecordingUnavailable {
  bool operator==(const RecordingUnavailable&) const = default;
};
using RecordingStart = std::variant<RecordingStarted, RecordingNotAllowed, RecordingUnavailable>;

// The microphone: its permission, and one recording at a time into a file.
class VoiceRecorder {
 public:
  virtual ~VoiceRecorder() = default;
  // The permission now, never prompting.
  virtual QCoro::Task<MicrophoneAccess> access() = 0;
  // Asks for the permission (may show the system's prompt).
  virtual QCoro::Task<MicrophoneAccess> requestAccess() = 0;
  virtual QCoro::Task<RecordingStart> start(QString path) = 0;
  // The finished file's path, none when stopping failed.
  virtual QCoro::Task<std::optional<QString>> stop() = 0;
  // Stops and throws the recording away.
  virtual QCoro::Task<> cancel() = 0;
  // The input level (0..1) every 100 ms while recording.
  virtual Stream<double> levels() = 0;
  virtual void dispose() = 0;
};

// The level of one sample of the input's loudness: (dBFS + 50) / 50 within
// 0..1; NaN (nothing measured) gives 0.
double voiceLevelOfDbfs(double dbfs);

}  // namespace talvio
