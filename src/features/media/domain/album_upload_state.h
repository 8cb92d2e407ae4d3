#pragma once

#include "features/messages/domain/attachment.h"
#include "features/messages/domain/message_status.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

enum class AlbumItemPhase { waiting, uploading, uploaded, failed };

// One album item as its tile shows it.
struct AlbumItemUpload {
  Attachment attachment;
  AlbumItemPhase phase = AlbumItemPhase::waiting;
  // 0..1, only while uploading.
  std::optional<double> fraction;
  bool operator==(const AlbumItemUpload&) const = default;
};

// The items of one album message, in album order, and the message's status.
struct AlbumUploadState {
  QList<AlbumItemUpload> items;
  MessageStatus status = MessageStatus::sending;
  bool operator==(const AlbumUploadState&) const = default;

  // The first item uploading (0-based), or none.
  std::optional<int> uploadingIndex() const;
  // The 1-based number of the item being sent: the uploading one, else the
  // first waiting one; none when neither.
  std::optional<int> sendingNumber() const;
  QString toString() const;
};

}  // namespace talvio
