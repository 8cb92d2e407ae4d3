/*
 * Holds one album's items and the index on screen, from which it answers what the viewer shows and
 * offers; without album content the list stays empty, so isVideo and attachment check for that
 * before indexing.
 */
#include "features/media/application/album_viewer_controller.h"

#include <algorithm>

namespace talvio {

AlbumViewerController::AlbumViewerController(Message album, int index, QObject* parent)
    : ViewerController(parent), album_(std::move(album)) {
  if (const auto* content = album_.content.as<AlbumContent>()) {
    items_ = content->items;
    if (content->caption && !content->caption->trimmed().isEmpty()) caption_ = content->caption;
  }
  // An empty list is handled apart because std::clamp would get the bounds 0 and -1. With four
  // items, index 9 becomes 3.
  index_ = items_.isEmpty() ? 0 : std::clamp(index, 0, int(items_.size()) - 1);
}

bool AlbumViewerController::isVideo() const { return !items_.isEmpty() && items_[index_].isVideo(); }

std::optional<Attachment> AlbumViewerController::attachment() const {
  if (items_.isEmpty()) return std::nullopt;
  return items_[index_];
}

QList<ViewerAction> AlbumViewerController::menu() const {
  QList<ViewerAction> actions;
  if (isOnServer(album_)) actions << ViewerAction::reply << ViewerAction::forward;
  if (album_.id) actions.append(ViewerAction::showInChat);
  if (caption_) actions.append(ViewerAction::copyCaption);
  return actions;
}

void AlbumViewerController::moveTo(int index) {
  index_ = index;
  Q_EMIT changed();
}

}  // namespace talvio
