#pragma once

#include "core/domain/result.h"
#include "features/messages/domain/attachment.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace talvio {

// What to play for a voice message: the user's own recording while it is on
// this device, a local file attachment, or the attachment's signed address.
class VoiceAudioSource {
 public:
  virtual ~VoiceAudioSource() = default;
  virtual QCoro::Task<Result<QUrl>> uriFor(QString messageId, Attachment attachment) = 0;
  // The message with this client id plays from the recording at `path`.
  virtual QString remember(const QString& clientId, const QString& path) = 0;
  // What `uriFor` gave for the attachment did not play: the next answer is
  // asked for afresh.
  virtual void forget(const Attachment&) {}
};

}  // namespace talvio
