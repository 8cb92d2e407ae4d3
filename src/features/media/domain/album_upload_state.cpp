/*
 * Answers which album item is being sent, and describes the album as text, by scanning the items'
 * phases afresh on each call, so no stored position can go stale when a phase changes.
 */
#include "features/media/domain/album_upload_state.h"

#include <QStringList>

namespace talvio {

std::optional<int> AlbumUploadState::uploadingIndex() const {
  for (int i = 0; i < items.size(); ++i) {
    if (items[i].phase == AlbumItemPhase::uploading) return i;
  }
  return std::nullopt;
}

std::optional<int> AlbumUploadState::sendingNumber() const {
  // An uploading item wins even over an earlier waiting one: waiting, uploaded, uploading gives 3,
  // while uploaded, failed, waiting also gives 3, through the loop below.
  if (const auto uploading = uploadingIndex()) return *uploading + 1;
  for (int i = 0; i < items.size(); ++i) {
    if (items[i].phase == AlbumItemPhase::waiting) return i + 1;
  }
  return std::nullopt;
}

QString AlbumUploadState::toString() const {
  QStringList phases;
  for (const AlbumItemUpload& item : items) {
    switch (item.phase) {
      case AlbumItemPhase::waiting:
        phases << QStringLiteral("waiting");
        break;
      case AlbumItemPhase::uploading:
        // An uploading item without a fraction prints as 0.
        phases << QStringLiteral("uploading %1").arg(item.fraction.value_or(0));
        break;
      case AlbumItemPhase::uploaded:
        phases << QStringLiteral("uploaded");
        break;
      case AlbumItemPhase::failed:
        phases << QStringLiteral("failed");
        break;
    }
  }
  return QStringLiteral("AlbumUploadState(%1)").arg(phases.join(QStringLiteral(", ")));
}

}  // namespace talvio
