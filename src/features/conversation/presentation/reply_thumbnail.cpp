/*
 * Builds the 36 px tile that stands for a quoted message, chosen by the kind of its content.
 * Photos, videos, albums and stickers become image widgets that load through the container, while
 * locations, voice messages and files become a painted icon well. A null result means the quote
 * has no tile, so callers must check for it. The widgets come back without a parent, and the
 * caller has to place or delete them.
 */
#include "features/conversation/presentation/reply_thumbnail.h"

#include "core/theme/talvio_icons.h"
#include "core/utils/overloaded.h"
#include "features/media/presentation/media_image.h"
#include "features/media/presentation/media_message_body.h"
#include "features/messages/domain/sticker_image_uri.h"
#include "features/stickers/presentation/sticker_image.h"

#include <QPainter>
#include <QPainterPath>

namespace talvio {

namespace {

constexpr int kReplyThumbnailSide = 36;
constexpr double kReplyThumbnailRadius = 6;

QWidget* replyPictureOf(ProviderContainer* container, const Attachment& attachment) {
  if (!container) return nullptr;
  MediaImage::Config config{attachment, QSize(kReplyThumbnailSide, kReplyThumbnailSide)};
  config.variant = MediaVariant::thumbnail;
  config.radius = kReplyThumbnailRadius;
  config.fit = MediaFit::cover;
  auto* image = new MediaImage(*container, config);
  image->setFixedSize(kReplyThumbnailSide, kReplyThumbnailSide);
  // Clicks fall through to the widget beneath, so the tile never takes a press meant for the
  // quote.
  image->setAttribute(Qt::WA_TransparentForMouseEvents);
  return image;
}

QWidget* replyStickerOf(ProviderContainer* container, const StickerContent& sticker) {
  if (!container) return nullptr;
  auto* image = new StickerImage(*container, StickerImageUri::of(sticker.packId, sticker.stickerId), kReplyThumbnailSide);
  image->setFixedSize(kReplyThumbnailSide, kReplyThumbnailSide);
  // MediaImage gets its corner radius through its config; the sticker is rounded from outside with
  // a widget mask instead. A mask is a region of whole pixels, so its edge is not antialiased.
  QPainterPath corners;
  corners.addRoundedRect(QRectF(0, 0, kReplyThumbnailSide, kReplyThumbnailSide), kReplyThumbnailRadius,
                         kReplyThumbnailRadius);
  image->setMask(QRegion(corners.toFillPolygon().toPolygon()));
  image->setAttribute(Qt::WA_TransparentForMouseEvents);
  return image;
}

}  // namespace

ReplyIconWell::ReplyIconWell(QString icon, bool onBubbleOut, QWidget* parent)
    : KitWidget(parent), icon_(std::move(icon)), onBubbleOut_(onBubbleOut) {
  setExcludedFromAccessibility(true);
  setFixedSize(kReplyThumbnailSide, kReplyThumbnailSide);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ReplyIconWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TalvioColors c = colors();
  QPainterPath tile;
  tile.addRoundedRect(QRectF(rect()), kReplyThumbnailRadius, kReplyThumbnailRadius);
  // The user's own bubble swaps its two colours: the tile takes the bubble's text colour and the
  // icon the bubble's fill, so both stand out.
  painter.fillPath(tile, onBubbleOut_ ? c.onBubbleOut : c.brand100);
  // The 18 px icon is centred: 9 + 18 + 9 = 36.
  TalvioIcons::paint(painter, QRectF(9, 9, 18, 18), icon_, onBubbleOut_ ? c.bubbleOut : c.brand700, 18);
}

QWidget* replyThumbnail(ProviderContainer* container, const MessageContent& content, bool onBubbleOut) {
  // The handlers name QWidget* as return type where they would otherwise deduce another one, since
  // all must agree. Kinds without a tile are listed by name rather than caught by a general
  // handler, so a new kind has to be decided here.
  return content.visit(Overloaded{
      [&](const ImageContent& c) { return replyPictureOf(container, c.attachment); },
      [&](const VideoContent& c) { return replyPictureOf(container, c.attachment); },
      [&](const AlbumContent& c) -> QWidget* {
        // An album without items has no first picture and so gets no tile.
        return c.items.isEmpty() ? nullptr : replyPictureOf(container, c.items.front());
      },
      [&](const StickerContent& c) { return replyStickerOf(container, c); },
      [&](const LocationContent&) -> QWidget* { return new ReplyIconWell(tlIcon("map-pin"), onBubbleOut); },
      [&](const VoiceContent&) -> QWidget* { return new ReplyIconWell(tlIcon("microphone"), onBubbleOut); },
      [&](const FileContent& c) -> QWidget* {
        return new ReplyIconWell(fileIconOf(c.attachment.mimeType, c.attachment.fileName), onBubbleOut);
      },
      [](const OneOf<TextContent, CallLogContent, SystemContent> auto&) -> QWidget* { return nullptr; },
  });
}

}  // namespace talvio
