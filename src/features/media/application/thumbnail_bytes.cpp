#include "features/media/application/thumbnail_bytes.h"

#include "features/media/application/picture_formats.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QScreen>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

constexpr int kThumbnailBytesAllocationMb = 256;
constexpr int kThumbnailBytesJpegQuality = 85;

}  // namespace

QThreadPool* mediaPicturePool() {
  static QThreadPool* pool = [] {
    auto* threads = new QThreadPool;
    threads->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    threads->setThreadPriority(QThread::LowPriority);
    // A decode still running when the process ends would run inside image
    // plugins that are being unloaded: the pool drains with the application,
    // as Qt's own pool does.
    qAddPostRoutine([] {
      pool->clear();
      pool->waitForDone();
    });
    return threads;
  }();
  return pool;
}

int thumbnailShortSidePixels() {
  double ratio = 1.0;
  for (const QScreen* screen : QGuiApplication::screens()) ratio = std::max(ratio, screen->devicePixelRatio());
  return int(std::ceil(kThumbnailShortSide * ratio));
}

QByteArray shrinkThumbnailBytes(const QByteArray& bytes, const QString& mimeType, int shortSide) {
  if (shortSide < 1 || bytes.isEmpty()) return bytes;
  const QList<QByteArray> formats = pictureFormatsOf(mimeType);
  // Only photos announced as JPEG or PNG are cut down, each by its own reader
  // and written back in its own format (so it still is what it says it is).
  if (formats.size() != 1 || (formats.front() != "jpeg" && formats.front() != "png")) return bytes;
  const QByteArray format = formats.front();
  const bool jpeg = format == "jpeg";
  QByteArray source = bytes;
  QBuffer input(&source);
  if (!input.open(QIODevice::ReadOnly)) return bytes;
  const std::unique_ptr<QImageReader> reader = pictureReaderOf(&input, format);
  if (!reader) return bytes;
  reader->setAutoTransform(true);
  reader->setAllocationLimit(kThumbnailBytesAllocationMb);
  const QSize stored = reader->size();
  if (!stored.isValid() || stored.isEmpty()) return bytes;
  if (qint64(stored.width()) * qint64(stored.height()) > (jpeg ? kMediaJpegPixelBudget : kMediaPixelBudget)) {
    return bytes;
  }
  const int shorter = std::min(stored.width(), stored.height());
  if (shorter <= shortSide) return bytes;
  const double scale = double(shortSide) / double(shorter);
  reader->setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                              std::max(1, int(std::lround(stored.height() * scale)))));
  const QImage picture = reader->read();
  if (picture.isNull()) return bytes;
  QByteArray encoded;
  QBuffer output(&encoded);
  if (!output.open(QIODevice::WriteOnly)) return bytes;
  QImageWriter writer(&output, format);
  if (jpeg) writer.setQuality(kThumbnailBytesJpegQuality);
  if (!writer.write(picture)) return bytes;
  if (encoded.size() >= bytes.size()) return bytes;
  // The buffer grew in steps while it was written: what the cache counts is
  // what it holds.
  encoded.squeeze();
  return encoded;
}

}  // namespace talvio
