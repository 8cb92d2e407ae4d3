#pragma once

#include "features/voice/domain/voice_file_store.h"

#include <QString>

#include <optional>

namespace talvio {

// Recordings in "talvio-voice" under the user's runtime folder (else the
// application's cache folder), never a name in the shared temporary folder
// that another user could take first: a folder only this user can enter (a
// folder of that name that is a link or another user's is refused), files
// named "voice-<microseconds>-<counter>.m4a".
class TempDirVoiceFileStore final : public VoiceFileStore {
 public:
  // `baseDirectory` empty: the user's runtime folder, else the cache folder.
  explicit TempDirVoiceFileStore(QString baseDirectory = {});

  QString newRecordingPath() override;
  void remove(const QString& path) override;
  QCoro::Task<> clear() override;
  bool holds(const QString& path) const override;

  QString directory() const;

 private:
  QString baseDirectory_;
  std::optional<QString> made_;
  qint64 counter_ = 0;
};

}  // namespace talvio
