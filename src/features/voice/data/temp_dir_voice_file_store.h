#pragma once

#include "features/voice/domain/voice_file_store.h"

#include <QString>

#include <optional>

namespace talvio {

// Recordings in "talvio-voice" under the temporary directory, a folder only
// this user can enter (a folder of that name that is a link or another user's
// is refused), named "voice-<microseconds>-<counter>.m4a".
class TempDirVoiceFileStore final : public VoiceFileStore {
 public:
  // `temporaryDirectory` empty: the system's.
  explicit TempDirVoiceFileStore(QString temporaryDirectory = {});

  QString newRecordingPath() override;
  void remove(const QString& path) override;
  QCoro::Task<> clear() override;

  QString directory() const;

 private:
  QString temporaryDirectory_;
  std::optional<QString> made_;
  qint64 counter_ = 0;
};

}  // namespace talvio
