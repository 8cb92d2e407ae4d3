/*
 * Draws the thumbnail of a shared photo or video in layers: the tile paints a sunken fill, a
 * MediaImage child shows the picture and, for videos, a mark child lies above it. The constructor
 * takes the attachment, label and day from the message; the image is made later, in the resize
 * handler, because its decode size is the tile's size. A message of another kind leaves the tile
 * without an attachment, so it paints an icon and the label itself.
 */
#include "features/media/presentation/shared_media_tile.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "core/utils/overloaded.h"
#include "features/media/presentation/media_image.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"
#include "shared/l10n/message_labels.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace talvio {

namespace {

// Over a video's picture: a play mark in the middle and its length in the
// bottom-start corner.
class SharedMediaVideoMark final : public QWidget {
 public:
  SharedMediaVideoMark(std::optional<QString> length, QWidget* parent) : QWidget(parent), length_(std::move(length)) {
    // Taps pass through to the tile beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0x99000000));
    painter.drawEllipse(disc);
    TalvioIcons::paint(painter, disc, tlIcon("player-play"), Qt::white, 14);
    if (!length_) return;
    const TextStyle style = TalvioTypography::caption().tabular();
    // Five pixels of padding on each side: a 30 px text gives a 40 px pill, which needs a tile at
    // least 48 px wide.
    const double w = textWidth(*length_, style) + 10;
    const QRectF pill(4, height() - 4 - 18, w, 18);
    // Too narrow a tile shows the mark alone.
    if (pill.right() > width() - 4) return;
    QPainterPath shape;
    shape.addRoundedRect(pill, 9, 9);
    painter.fillPath(shape, QColor::fromRgba(0x99000000));
    drawTextLine(painter, pill, *length_, style, Qt::white, Qt::AlignCenter);
  }

 private:
  std::optional<QString> length_;
};

}  // namespace

SharedMediaTile::SharedMediaTile(ProviderContainer& container, const Message& message, std::function<void()> onTap,
                                 QWidget* parent)
    : TlTapTarget(parent, FocusRingOptions{6, false, 2, true}), container_(container) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  std::optional<QString> length;
  // The kinds named in the last lambda set nothing, which leaves attachment_ empty and makes
  // label_ the word for a photo.
  message.content.visit(Overloaded{
      [&](const VideoContent& video) {
        video_ = true;
        attachment_ = video.attachment;
        // A missing or zero duration leaves the length empty, so the label is the plain word for a
        // video and the mark shows no pill.
        if (video.attachment.duration && *video.attachment.duration > std::chrono::microseconds(0)) {
          length = formatMediaDuration(*video.attachment.duration);
        }
      },
      [&](const ImageContent& image) { attachment_ = image.attachment; },
      [](const OneOf<TextContent, AlbumContent, FileContent, VoiceContent, StickerContent, LocationContent,
                     CallLogContent, SystemContent> auto&) {},
  });
  label_ = !video_ ? texts.mediaScreen().photo()
                   : (length ? texts.chatListPreviewVideoCaption(*length) : texts.mediaScreen().video());
  day_ = formatThreadDay(message.sentAt, texts, Clock::current().now());
  if (video_) {
    mark_ = new SharedMediaVideoMark(length, this);
    mark_->setGeometry(rect());
  }
  setOnTap(std::move(onTap));
}

QString SharedMediaTile::accessibleLabel() const { return AppLocalizations::ofOrEnglish(this).dateOnAt(label_, day_); }

void SharedMediaTile::resizeEvent(QResizeEvent* event) {
  TlTapTarget::resizeEvent(event);
  if (mark_) mark_->setGeometry(rect());
  // A tile with no area yet waits for a later resize before it decodes.
  if (!attachment_ || size().isEmpty()) return;
  // The picture is decoded for the size shown: a new size gets a new one.
  if (image_ && image_->size() == size()) return;
  delete image_;
  MediaImage::Config config{*attachment_, size()};
  config.fit = MediaFit::cover;
  config.radius = 6;
  const QString icon = video_ ? tlIcon("video") : tlIcon("photo");
  const QString label = label_;
  // The builder captures copies of the icon and label, not the tile, so it needs nothing of the
  // tile when it runs.
  config.waiting = [icon, label](QWidget* parent) {
    return new MediaPlaceholder(MediaPlaceholder::Config{icon, label, 6, 20}, parent);
  };
  image_ = new MediaImage(container_, config, this);
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  image_->move(0, 0);
  image_->show();
  // The new image is the topmost child, so the mark is raised again or it would be covered.
  if (mark_) mark_->raise();
}

void SharedMediaTile::paintEvent(QPaintEvent*) {
  // The sunken fill under a picture that does not cover the tile; without a
  // picture source, the placeholder's icon and label.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TalvioColors c = colors();
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(box, c.surfaceSunken);
  if (attachment_) return;
  // Icon and label form a block around the middle: in a tile 100 px high the icon spans 28 to 48
  // and the label 52 to 70.
  TalvioIcons::paint(painter, QRectF(0, height() / 2.0 - 22, width(), 20), tlIcon("photo"), c.inkMuted, 20);
  drawTextLine(painter, QRectF(4, height() / 2.0 + 2, width() - 8, 18), label_,
               TalvioTypography::caption().withWeight(600), c.inkMuted, Qt::AlignCenter);
}

}  // namespace talvio
