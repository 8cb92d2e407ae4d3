#pragma once

#include <QCoroTask>
#include <QString>

namespace talvio {

// Where recordings are written: one new path per recording, deleted one by
// one, or all at once at sign-out.
class VoiceFileStore {
 public:
  virtual ~VoiceFileStore() = default;
  virtual QString newRecordingPath() = 0;
  virtual void remove(const QString& path) = 0;
  virtual QCoro::Task<> clear() = 0;
  // Whether `path` names an existing recording of this store (links resolved).
  virtual bool holds(const QString& path) const = 0;
};

// Opens the system's microphone privacy settings; false when nothing opened.
class MicrophoneSettings {
 public:
  virtual ~MicrophoneSettings() = default;
  virtual QCoro::Task<bool> open() = 0;
};

}  // namespace talvio
