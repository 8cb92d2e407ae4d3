/*
 * Shows an attachment's picture in a fixed box, with a placeholder until it is ready or when it
 * can't be had. Files on this device are decoded straight from their path; other attachments are
 * followed through a bytes provider and decoded when the bytes arrive. Decoding runs in a worker
 * pool, scaled to the pixels the box needs, and the finished picture replaces the placeholder. A
 * generation counter keeps an outdated decode of provider bytes from being shown.
 */
#include "features/media/presentation/media_image.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "features/media/application/media_bytes.h"
#include "features/media/application/picture_formats.h"
#include "features/media/application/thumbnail_bytes.h"
#include "features/media/domain/local_attachment.h"
#include "l10n/app_localizations.h"
#include "l10n/media_texts.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

// Boxes lower than this get a smaller icon and no label.
constexpr int kMediaImageSmallBox = 64;
constexpr int kMediaImageAllocationMb = 256;

// Reads one picture upright, scaled to `targetWidth` in its upright form,
// refusing sizes past the budget before anything is decoded.
QImage mediaImageRead(QImageReader& reader, int targetWidth) {
  reader.setAutoTransform(true);
  reader.setAllocationLimit(kMediaImageAllocationMb);
  const QSize stored = reader.size();
  // A format that can't tell its size up front is refused, since the pixel budget couldn't be
  // checked.
  if (!stored.isValid() || stored.isEmpty()) return {};
  // Widened before multiplying, because the product of two large int sides could overflow.
  const qint64 pixels = qint64(stored.width()) * qint64(stored.height());
  const bool jpeg = reader.format() == "jpeg";
  if (pixels > (jpeg ? kMediaJpegPixelBudget : kMediaPixelBudget)) return {};
  // In Qt's flags the 90 degree bit is also part of the 270 degree and the mirrored quarter turns,
  // so one test finds every case where width and height swap.
  const bool quarterTurn = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const int uprightWidth = quarterTurn ? stored.height() : stored.width();
  // Pictures are never enlarged here, and a target of 0 or less reads them at full size.
  if (targetWidth > 0 && targetWidth < uprightWidth) {
    // The scaled size applies before the turn, so it is given in stored orientation. A stored 4000
    // x 3000 with a quarter turn is 3000 wide upright; for a target of 600 the scale is 0.2, it is
    // read as 800 x 600 and comes out as 600 x 800.
    const double scale = double(targetWidth) / double(uprightWidth);
    reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                               std::max(1, int(std::lround(stored.height() * scale)))));
  }
  return reader.read();
}

// The picture comes back with the widget's pixel ratio set on the worker:
// setting it later on the UI thread would copy a picture still shared with
// the finished future.
QCoro::Task<QImage> mediaImageDecode(QByteArray bytes, QString mimeType, int targetWidth, double ratio) {
  // The closure owns the bytes, so the worker doesn't depend on the coroutine's or the caller's
  // data.
  auto decoding = QtConcurrent::run(mediaPicturePool(), [bytes = std::move(bytes), mimeType, targetWidth, ratio] {
    QImage picture = decodeMediaPicture(bytes, mimeType, targetWidth);
    if (!picture.isNull()) picture.setDevicePixelRatio(ratio);
    return picture;
  });
  co_return co_await decoding;
}

QCoro::Task<QImage> mediaImageDecodeFile(QString path, QString mimeType, int targetWidth, double ratio) {
  auto decoding = QtConcurrent::run(mediaPicturePool(), [path = std::move(path), mimeType, targetWidth, ratio] {
    QImage picture = decodeMediaPictureFile(path, mimeType, targetWidth);
    if (!picture.isNull()) picture.setDevicePixelRatio(ratio);
    return picture;
  });
  co_return co_await decoding;
}

}  // namespace

// Gives the width to decode at, in logical units. Cover fit cuts the sides off a picture wider
// than the box, so the box width alone would be too coarse. A 4000 x 1000 picture in a 200 x 100
// box has ratio 4 against 2 and needs 100 * 4 = 400. The cap of 4 box widths limits extreme
// panoramas: ratio 20 would ask for 2000 and gets 800. Unknown or non-positive picture sizes fall
// back to the box width.
double mediaDecodeWidth(std::optional<qint64> width, std::optional<qint64> height, double boxWidth, double boxHeight,
                        MediaFit fit) {
  if (fit != MediaFit::cover || !width || !height || *width < 1 || *height < 1 || boxHeight <= 0) return boxWidth;
  const double picture = double(*width) / double(*height);
  if (boxWidth > 0 && picture > boxWidth / boxHeight) return std::min(boxHeight * picture, 4 * boxWidth);
  return boxWidth;
}

QImage decodeMediaPicture(const QByteArray& bytes, const QString& mimeType, int targetWidth) {
  // QBuffer wants a pointer to a non-const array. The copy shares its data, so this is cheap.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  // The first format that yields a reader settles the matter: if its read then fails, the
  // remaining formats are not tried.
  for (const QByteArray& format : pictureFormatsOf(mimeType)) {
    if (auto reader = pictureReaderOf(&buffer, format)) return mediaImageRead(*reader, targetWidth);
  }
  return {};
}

QImage decodeMediaPictureFile(const QString& path, const QString& mimeType, int targetWidth) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& format : pictureFormatsOf(mimeType)) {
    if (auto reader = pictureReaderOf(&file, format)) return mediaImageRead(*reader, targetWidth);
  }
  return {};
}

MediaPlaceholder::MediaPlaceholder(Config config, QWidget* parent)
    : TlTapTarget(parent), config_(std::move(config)) {
  // With a retry action the placeholder acts as a button; without one it is decoration and hidden
  // from assistive technology.
  if (config_.onRetry) {
    setOnTap(config_.onRetry);
    setCursor(Qt::PointingHandCursor);
  } else {
    setExcludedFromAccessibility(true);
  }
}

QAccessible::Role MediaPlaceholder::accessibleRole() const {
  return interactive() ? QAccessible::Button : QAccessible::Graphic;
}

QString MediaPlaceholder::accessibleLabel() const { return config_.label; }

void MediaPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TalvioColors palette = colors();
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), config_.radius, config_.radius);
  painter.fillPath(box, config_.viewerStyle ? palette.surfaceRaised : palette.surfaceSunken);
  const TextStyle label = TalvioTypography::caption();
  const bool withLabel = !config_.label.isEmpty();
  const double labelHeight = withLabel ? 4 + label.lineHeight() * 2 : 0;
  const double iconSide = config_.iconSize;
  // Icon and label are centred as if the label had one line; a second line grows downwards. With a
  // height of 200, an icon of 24 and a line height of 16, the top is (200 - 24 - 20) / 2 = 78.
  double top = (height() - iconSide - (withLabel ? 4 + label.lineHeight() : 0)) / 2;
  // In a box too low for the content the icon starts at the top edge instead of above it.
  top = std::max(0.0, top);
  const QString icon = config_.onRetry ? tlIcon("refresh") : config_.icon;
  TalvioIcons::paint(painter, QRectF((width() - iconSide) / 2, top, iconSide, iconSide), icon, palette.inkMuted,
                     config_.iconSize);
  if (withLabel) {
    const QRectF area(4, top + iconSide + 4, std::max(0, width() - 8), labelHeight - 4);
    TextBlock block(config_.label, label);
    block.setMaxLines(2);
    block.setOverflow(TextOverflow::ellipsis);
    block.setAlignment(Qt::AlignHCenter);
    block.layout(area.width());
    block.draw(painter, area.topLeft(), palette.inkMuted);
  }
}

MediaImage::MediaImage(ProviderContainer& container, Config config, QWidget* parent)
    : KitWidget(parent), container_(container), config_(std::move(config)) {
  setExcludedFromAccessibility(true);
  setFixedSize(config_.box);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const Attachment& attachment = config_.attachment;
  if (!AttachmentOnDevice::localPath(attachment)) {
    watchBytes();
  } else if (attachment.isVideo()) {
    // No frame is drawn for a video that has not left this device.
    showWaiting(Waiting::failed);
  } else {
    showWaiting(Waiting::loading);
    // A file that can't be decoded ends as failed, not retry: retrying invalidates the bytes
    // provider, which this path doesn't use.
    lifetime_.run(mediaImageDecodeFile(*AttachmentOnDevice::localPath(attachment), attachment.mimeType, decodePixels(),
                                       devicePixelRatioF()),
                  [this](QImage picture) {
                    if (picture.isNull()) {
                      showWaiting(Waiting::failed);
                    } else {
                      showPicture(std::move(picture));
                    }
                  });
  }
}

int MediaImage::decodePixels() const {
  const double logical = mediaDecodeWidth(config_.attachment.width, config_.attachment.height, config_.box.width(),
                                          config_.box.height(), config_.fit);
  // Converts to device pixels: a logical width of 200 at ratio 1.5 decodes at 300. At least 1 is
  // kept because 0 would mean full size to the reader.
  return std::max(1, int(std::lround(logical * devicePixelRatioF())));
}

void MediaImage::watchBytes() {
  lifetime_ += container_.listen(
      mediaBytesProvider(MediaBytesKey{config_.attachment, config_.variant}),
      [this](const AsyncValue<Result<QByteArray>>& value) {
        // A reload that still carries the previous value passes this test and goes on with that
        // value, so the picture doesn't flicker.
        if (value.isLoading() && !value.hasValue()) {
          if (picture_.isNull()) showWaiting(Waiting::loading);
          return;
        }
        const Result<QByteArray>* result = value.valueOrNull();
        if (value.hasError() || !result || result->err()) {
          // A video whose poster cannot be had keeps its plain placeholder.
          showWaiting(config_.attachment.isVideo() ? Waiting::failed : Waiting::retry);
          return;
        }
        showBytes(result->ok()->value);
      },
      true);
}

// Null while a picture is shown, and also when the configured waiting widget is of another type.
MediaPlaceholder* MediaImage::placeholder() const { return qobject_cast<MediaPlaceholder*>(waiting_); }

void MediaImage::showWaiting(Waiting waiting) {
  // Loading never takes down a picture already on screen; failed and retry do.
  if (!picture_.isNull() && waiting == Waiting::loading) return;
  picture_ = QImage();
  decodedFrom_.clear();
  // Makes any byte decode still running outdated, so its late result can't cover the state set
  // here.
  ++decodeGeneration_;
  // The same state keeps its widget instead of building it again.
  if (waiting_ && waitingKind_ == waiting) return;
  delete waiting_;
  waiting_ = nullptr;
  waitingKind_ = waiting;
  const bool retry = waiting == Waiting::retry;
  // A custom waiting widget stands in for loading and failed only. Retry keeps the built-in
  // placeholder, which carries the tap action.
  if (config_.waiting && !retry) {
    waiting_ = config_.waiting(this);
  } else {
    const bool small = config_.box.height() < kMediaImageSmallBox;
    const bool video = config_.attachment.isVideo();
    MediaPlaceholder::Config placeholder;
    placeholder.icon = video ? tlIcon("video") : tlIcon("photo");
    placeholder.label = small   ? QString()
                        : retry ? AppLocalizations::ofOrEnglish(this).media().notAvailable()
                        : video ? AppLocalizations::ofOrEnglish(this).media().video()
                                : AppLocalizations::ofOrEnglish(this).media().photo();
    placeholder.radius = config_.radius;
    placeholder.iconSize = small ? 18 : 24;
    placeholder.viewerStyle = config_.viewerStyle;
    if (retry) {
      placeholder.onRetry = lifetime_.bind([this] {
        // Uses the same key as watchBytes, so the outcome of the new load comes back through that
        // listener.
        container_.invalidate(mediaBytesProvider(MediaBytesKey{config_.attachment, config_.variant}));
      });
    }
    waiting_ = new MediaPlaceholder(std::move(placeholder), this);
  }
  // The configured builder may return null, which leaves the box empty.
  if (waiting_) {
    layout()->addWidget(waiting_);
    waiting_->show();
  }
  update();
}

void MediaImage::showBytes(const QByteArray& bytes) {
  // Skips decoding when the provider delivers the bytes already on screen.
  if (bytes == decodedFrom_ && !picture_.isNull()) return;
  // If bytes A start as generation 1 and bytes B as 2 before A is done, A's result finds 2 in the
  // counter and is dropped, whichever finishes first.
  const quint64 generation = ++decodeGeneration_;
  lifetime_.run(mediaImageDecode(bytes, config_.attachment.mimeType, decodePixels(), devicePixelRatioF()),
                [this, bytes, generation](QImage picture) {
    if (generation != decodeGeneration_) return;
    if (picture.isNull()) {
      // Bytes that are not a picture, or one too large to decode: nothing to retry.
      showWaiting(Waiting::failed);
      return;
    }
    // Recorded only after a successful decode, so it always belongs to the picture being shown.
    decodedFrom_ = bytes;
    showPicture(std::move(picture));
  });
}

void MediaImage::showPicture(QImage picture) {
  // The worker set the ratio from when decoding began. It differs only if the widget's ratio
  // changed meanwhile, and only then is the cost of setting it here paid.
  if (picture.devicePixelRatio() != devicePixelRatioF()) picture.setDevicePixelRatio(devicePixelRatioF());
  picture_ = std::move(picture);
  delete waiting_;
  waiting_ = nullptr;
  waitingKind_.reset();
  update();
}

void MediaImage::paintEvent(QPaintEvent*) {
  // Without a picture the placeholder child does the painting.
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), config_.radius, config_.radius);
  painter.setClipPath(clip);
  const QSizeF box = size();
  // Measured in logical units like the box: 600 pixels at ratio 2 count as 300.
  const QSizeF picture = picture_.deviceIndependentSize();
  if (picture.isEmpty()) return;
  const double sx = box.width() / picture.width();
  const double sy = box.height() / picture.height();
  // The larger factor fills the box and the smaller one fits inside it. For 300 x 200 in 100 x 100
  // the factors are 0.33 and 0.5: cover draws 150 x 100 starting at x = -25, with the overhang
  // clipped, while the other fit draws 100 x 66.7 with equal bands above and below.
  const double scale = config_.fit == MediaFit::cover ? std::max(sx, sy) : std::min(sx, sy);
  const QSizeF drawn = picture * scale;
  const QRectF target(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
  painter.drawImage(target, picture_);
}

}  // namespace talvio
