/*
 * Follows one chat's photos and videos for the media viewer and keeps one of them on screen. Each
 * list from chatMediaItemsProvider goes through setItems, which makes sure the opened message is
 * among them, and then through locate, which finds the item on screen again by identity and not by
 * position. current_ is therefore what decides, and index_ is worked out from it after a new list
 * or a move. What is shown is read from item(), what is acted on from target().
 */
#include "features/media/application/media_viewer_controller.h"

#include "core/di/provider_container.h"
#include "core/utils/overloaded.h"
#include "features/media/application/chat_media_items.h"

#include <algorithm>

namespace talvio {

namespace {

std::optional<Attachment> mediaViewerAttachmentOf(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent, FileContent, VoiceContent> auto& c) {
        return std::optional<Attachment>(c.attachment);
      },
      [](const OneOf<TextContent, AlbumContent, StickerContent, LocationContent, CallLogContent,
                     SystemContent> auto&) { return std::optional<Attachment>(); },
  });
}

std::optional<QString> mediaViewerCaptionOf(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent, AlbumContent, FileContent> auto& c) { return c.caption; },
      [](const OneOf<TextContent, VoiceContent, StickerContent, LocationContent, CallLogContent,
                     SystemContent> auto&) { return std::optional<QString>(); },
  });
}

enum class MediaViewerKind { photo, video, other };

MediaViewerKind mediaViewerKindOf(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const ImageContent&) { return MediaViewerKind::photo; },
      [](const VideoContent&) { return MediaViewerKind::video; },
      [](const OneOf<TextContent, AlbumContent, FileContent, VoiceContent, StickerContent, LocationContent,
                     CallLogContent, SystemContent> auto&) { return MediaViewerKind::other; },
  });
}

}  // namespace

bool sameViewerItem(const ViewerItemId& a, const ViewerItemId& b) {
  // The thread's row and the shared media's row of one message may carry
  // different client ids; the media id names the picture itself.
  if (a.second && b.second && !a.second->isEmpty()) return *a.second == *b.second;
  // An empty media id names no picture, so two of them must not count as a match; in that case, or
  // when either side has no attachment, client id and media id have to agree as a pair.
  return a == b;
}

ViewerItemId viewerItemIdOf(const Message& message) {
  const std::optional<Attachment> attachment = mediaViewerAttachmentOf(message.content);
  return {message.clientId, attachment ? std::optional<QString>(attachment->id) : std::nullopt};
}

// opened_ is declared before current_ and items_ and has to stay so: both are built from it, and
// the parameter has been moved from by then.
MediaViewerController::MediaViewerController(ProviderContainer& container, Message opened, QObject* parent)
    : ViewerController(parent), opened_(std::move(opened)), current_(viewerItemIdOf(opened_)), items_{opened_} {
  lifetime_ += container.listen(
      chatMediaItemsProvider(opened_.chatId),
      [this](const AsyncValue<QList<Message>>& value) {
        if (const QList<Message>* list = value.valueOrNull()) setItems(*list);
      },
      true);
}

MediaViewerController::~MediaViewerController() { lifetime_.end(); }

void MediaViewerController::setItems(const QList<Message>& fromChat) {
  QList<Message> items = fromChat;
  const bool present = std::any_of(items.begin(), items.end(), [this](const Message& m) {
    return sameViewerItem(viewerItemIdOf(m), viewerItemIdOf(opened_));
  });
  if (!present) {
    items.append(opened_);
    // A stable sort keeps the chat's own order among entries with an equal sentAt, and puts the
    // opened message after its equals.
    std::stable_sort(items.begin(), items.end(), [](const Message& a, const Message& b) { return a.sentAt < b.sentAt; });
  }
  listed_ = true;
  items_ = items;
  locate();
  Q_EMIT changed();
}

// current_ stays as it is even when nothing matches, so an item that comes back in a later list is
// shown again unless moveTo has replaced it. Where several entries match, the last one wins.
void MediaViewerController::locate() {
  // An item gone from the list gives way to the first.
  index_ = 0;
  for (int i = 0; i < items_.size(); ++i) {
    if (sameViewerItem(viewerItemIdOf(items_[i]), current_)) index_ = i;
  }
}

// The index is not checked here: callers must pass one within items_, as step and goTo do.
void MediaViewerController::moveTo(int index) {
  current_ = viewerItemIdOf(items_[index]);
  locate();
  Q_EMIT changed();
}

bool MediaViewerController::isPhoto() const { return mediaViewerKindOf(item().content) == MediaViewerKind::photo; }

bool MediaViewerController::isVideo() const { return mediaViewerKindOf(item().content) == MediaViewerKind::video; }

Message MediaViewerController::target() const {
  // Before the chat's list arrives items_ holds only the opened message, so there are no
  // neighbours to find an album from and the item stands for itself.
  if (listed_) {
    if (const auto album = sharedAlbumAt(items_, index_)) return album->first;
  }
  return item();
}

std::optional<Attachment> MediaViewerController::attachment() const { return mediaViewerAttachmentOf(item().content); }

QString MediaViewerController::itemKey() const {
  const ViewerItemId id = viewerItemIdOf(item());
  return id.first + QLatin1Char('/') + id.second.value_or(QString());
}

std::optional<QString> MediaViewerController::caption() const {
  return item().content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent> auto& c) { return c.caption; },
      [](const OneOf<TextContent, AlbumContent, FileContent, VoiceContent, StickerContent, LocationContent,
                     CallLogContent, SystemContent> auto&) { return std::optional<QString>(); },
  });
}

// Reads target() and not item(), so an album's item offers the album's caption. An empty caption
// counts as none, which also keeps the action out of menu().
std::optional<QString> MediaViewerController::copiedCaption() const {
  const std::optional<QString> caption = mediaViewerCaptionOf(target().content);
  return caption && !caption->isEmpty() ? caption : std::nullopt;
}

QList<ViewerAction> MediaViewerController::menu() const {
  QList<ViewerAction> actions;
  if (target().id) actions.append(ViewerAction::showInChat);
  if (copiedCaption()) actions.append(ViewerAction::copyCaption);
  return actions;
}

// Two neighbouring items of client id c1 with attachments a and b get viewer.page.c1 and
// viewer.page.c1.b: only an item whose predecessor has the same client id carries its attachment
// id.
QString MediaViewerController::pageKey() const {
  const Message& shown = item();
  const bool laterAlbumItem = shown.content.attachments().size() == 1 && index_ > 0 &&
                              items_[index_ - 1].clientId == shown.clientId;
  return QStringLiteral("viewer.page.") + shown.clientId +
         (laterAlbumItem ? QStringLiteral(".") + shown.content.attachments().first().id : QString());
}

}  // namespace talvio
