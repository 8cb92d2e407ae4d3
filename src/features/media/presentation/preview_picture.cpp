/*
 * Decodes a local picture on the thread pool and paints it inside rounded corners. The constructor
 * starts the decoding, whose result is stored and triggers a repaint; until then, or if the image
 * is null, nothing is drawn.
 */
#include "features/media/presentation/preview_picture.h"

#include "features/media/presentation/media_image.h"

#include <QCoroFuture>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

namespace talvio {

namespace {

QCoro::Task<QImage> previewDecodeFile(QString path, QString mimeType, int side) {
  auto decoding = QtConcurrent::run(
      [path = std::move(path), mimeType, side] { return decodeMediaPictureFile(path, mimeType, side); });
  co_return co_await decoding;
}

}  // namespace

PreviewPicture::PreviewPicture(LocalFile file, int decodeSide, bool cover, QWidget* parent)
    : QWidget(parent), cover_(cover) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  lifetime_.run(previewDecodeFile(file.path, file.mimeType, decodeSide), [this](const QImage& image) {
    picture_ = image;
    update();
  });
}

// Ended before the members go, since the decode's callback writes picture_.
PreviewPicture::~PreviewPicture() { lifetime_.end(); }

void PreviewPicture::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 10, 10);
  painter.setClipPath(clip);
  // A 400x200 picture in a 100x100 box becomes 200x100 when it covers, cut at the sides by the
  // clip, and 100x50 when it fits.
  const QSizeF size = QSizeF(picture_.size()).scaled(QSizeF(this->size()), cover_ ? Qt::KeepAspectRatioByExpanding
                                                                                   : Qt::KeepAspectRatio);
  QRectF target(QPointF(0, 0), size);
  target.moveCenter(QRectF(rect()).center());
  painter.drawImage(target, picture_);
}

}  // namespace talvio
