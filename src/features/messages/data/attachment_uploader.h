#pragma once

#include "core/domain/app_failure.h"
#include "features/messages/domain/outgoing_message.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace talvio {

// What an upload of a message's files came to.
struct UploadReady {
  // The message rewritten to carry the uploaded files.
  OutgoingMessage message;
};
struct UploadCancelled {};
struct UploadDeferred {};
struct UploadRefused {
  AppFailure failure;
  // For an album, the message with the items uploaded so far.
  std::optional<OutgoingMessage> message;
};
struct UploadSkipped {};
using UploadStep = std::variant<UploadReady, UploadCancelled, UploadDeferred, UploadRefused, UploadSkipped>;

// Uploads the files of an outgoing message before it is sent.
class AttachmentUploader {
 public:
  virtual ~AttachmentUploader() = default;
  virtual QCoro::Task<UploadStep> upload(OutgoingMessage message) = 0;
  // Deletes the staged copies of the message's files.
  virtual QCoro::Task<> release(QString clientId) = 0;
  // Deletes the staged copies of every message but these (left by messages
  // that are gone).
  virtual QCoro::Task<> releaseAllExcept(QSet<QString> clientIds) = 0;
};

// Whether a file of the content is still only on this device.
bool hasLocalAttachment(const MessageContent& content);

}  // namespace talvio
