/*
 * Shows a sticker's image bytes as a square widget, and draws a placeholder when there is no
 * decoded image. StickerImage listens to the provider for its URI, and each value goes through
 * show, which decodes and asks for a repaint. StickerButton puts such an image inside a tap target
 * and supplies the accessible role and label that the image itself leaves out.
 */
#include "features/stickers/presentation/sticker_image.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/focus_ring.h"
#include "features/stickers/application/sticker_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/sticker_texts.h"

#include <QImageReader>
#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace talvio {

// Draws in the largest centred square of the box, so a 200 × 48 box gives a 48 px square with
// radius 10, an 18 px icon and no word. At 128 px the radius is 16, the icon 24 px, and the word
// follows 4 px below it. Icon and word are centred together as one block.
void paintStickerPlaceholder(QPainter& painter, const QRectF& box, const TalvioColors& colors,
                             const StickerTexts& words) {
  const double side = std::min(box.width(), box.height());
  const QRectF square(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
  const double radius = side >= 128 ? 16 : 10;
  QPainterPath path;
  path.addRoundedRect(square, radius, radius);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, colors.surfaceSunken);
  const int icon = side >= 80 ? 24 : 18;
  const bool withWord = side >= 80;
  const TextStyle word = TalvioTypography::caption().withWeight(600);
  const double wordHeight = withWord ? word.lineHeight() + 4 : 0;
  // Leaves 4 px free on either side of the icon: a 20 px square shrinks it to 12 px, and a square
  // under 8 px gives 0 instead of a negative size.
  const double room = std::max(0.0, side - 8);
  const double iconSide = std::min<double>(icon, room);
  const double top = square.center().y() - (iconSide + wordHeight) / 2;
  TalvioIcons::paint(painter, QRectF(square.center().x() - iconSide / 2, top, iconSide, iconSide),
                     tlIcon("sticker"), colors.inkMuted, int(iconSide));
  if (withWord) {
    drawTextLine(painter, QRectF(square.left(), top + iconSide + 4, square.width(), word.lineHeight()), words.sticker(),
                 word, colors.inkMuted, Qt::AlignHCenter | Qt::AlignVCenter);
  }
  painter.restore();
}

StickerPlaceholder::StickerPlaceholder(int size, QWidget* parent) : KitWidget(parent), size_(size) {
  setExcludedFromAccessibility(true);
  setFixedSize(size, size);
}

void StickerPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintStickerPlaceholder(painter, rect(), colors(), texts().stickers());
}

StickerImage::StickerImage(ProviderContainer& container, QString uri, int size, QWidget* parent)
    : KitWidget(parent), container_(container), uri_(std::move(uri)), size_(size) {
  setExcludedFromAccessibility(true);
  setFixedSize(size, size);
  lifetime_ += container_.listen(
      stickerImageProvider(uri_),
      [this](const AsyncValue<QByteArray>& value) { show(value.hasError() ? nullptr : value.valueOrNull()); }, true);
}

void StickerImage::setSide(int size) {
  if (size == size_) return;
  size_ = size;
  setFixedSize(size, size);
  // show skips bytes it has already decoded, so bytes_ is emptied first to force a decode at the
  // new size. The local copy keeps the data for that call.
  const QByteArray bytes = bytes_;
  bytes_.clear();
  show(bytes.isEmpty() ? nullptr : &bytes);
}

void StickerImage::show(const QByteArray* bytes) {
  if (!bytes) {
    bytes_.clear();
    image_ = QImage();
    update();
    return;
  }
  // The same bytes are decoded again if the last attempt gave no image.
  if (*bytes == bytes_ && !image_.isNull()) return;
  bytes_ = *bytes;
  QBuffer buffer(&bytes_);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // Decodes to device pixels: a size of 48 at a ratio of 1.5 asks for 72 × 72. Setting the ratio
  // on the result makes it count as 48 logical pixels again. A failed read leaves a null image,
  // which paintEvent answers with the placeholder.
  const int pixels = int(std::lround(size_ * devicePixelRatioF()));
  if (pixels > 0) reader.setScaledSize(QSize(pixels, pixels));
  image_ = pixels > 0 ? reader.read() : QImage();
  if (!image_.isNull()) image_.setDevicePixelRatio(devicePixelRatioF());
  update();
}

void StickerImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.isNull()) {
    paintStickerPlaceholder(painter, rect(), colors(), texts().stickers());
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, size_, size_), image_);
}

StickerButton::StickerButton(ProviderContainer& container, Sticker sticker, int size, std::function<void()> onTap,
                             QWidget* parent)
    : TlTapTarget(parent, FocusRingOptions{10, true, 2, true}), sticker_(std::move(sticker)), size_(size) {
  setKey(QStringLiteral("stickers.sticker.") + sticker_.id);
  setFixedSize(size, size);
  image_ = new StickerImage(container, sticker_.imageUrl, size, this);
  // Lets clicks on the image reach the button beneath it.
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (onTap) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
  } else {
    // Without a callback the sticker is a plain picture, so it is kept out of the tab order.
    setFocusPolicy(Qt::NoFocus);
  }
}

QAccessible::Role StickerButton::accessibleRole() const {
  return interactive() ? QAccessible::Button : QAccessible::Graphic;
}

QString StickerButton::accessibleLabel() const {
  const QString label = sticker_.altText.value_or(AppLocalizations::ofOrEnglish(this).stickers().sticker());
  return interactive() ? texts().stickerSendLabel(label) : label;
}

void StickerButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintHighlight(painter, rect(), 10);
}

void StickerButton::resizeEvent(QResizeEvent* event) {
  TlTapTarget::resizeEvent(event);
  // The image sits in no layout and keeps its own fixed size, so code that resizes the button must
  // also call setSide on the image, as StickerPackGrid::place does.
  image_->move(0, 0);
}

}  // namespace talvio
