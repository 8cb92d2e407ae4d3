#include "features/media/application/thumbnail_bytes.h"

#include <QBuffer>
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
    return threads;
  }();
  return pool;
}

int thumbnailShortSidePixels() {
  double ratio = 1.0;
  for (const QScreen* screen : QGuiApplication::screens()) ratio = std::max(ratio, screen->devicePixelRatio());
  return int(std::ceil(kThumbnailShortSide * ratio));
}

QByteArray shrinkThumbnailBytes(const QByteArray& bytes, int shortSide) {
  if (shortSide < 1 || bytes.isEmpty()) return bytes;
  QByteArray source = bytes;
  QBuffer input(&source);
  if (!input.open(QIODevice::ReadOnly)) return bytes;
  QImageReader reader(&input);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(kThumbnailBytesAllocationMb);
  const QByteArray format = reader.format();
  const bool jpeg = format == "jpeg" || format == "jpg";
  if (!jpeg && format != "png") return bytes;
  const QSize stored = reader.size();
  if (!stored.isValid() || stored.isEmpty()) return bytes;
  if (qint64(stored.width()) * qint64(stored.height()) > (jpeg ? kMediaJpegPixelBudget : kMediaPixelBudget)) {
    return bytes;
  }
  const int shorter = std::min(stored.width(), stored.height());
  if (shorter <= shortSide) return bytes;
  const double scale = double(shortSide) / double(shorter);
  reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                             std::max(1, int(std::lround(stored.height() * scale)))));
  const QImage picture = reader.read();
  if (picture.isNull()) return bytes;
  QByteArray encoded;
  QBuffer output(&encoded);
  if (!output.open(QIODevice::WriteOnly)) return bytes;
  QImageWriter writer(&output, picture.hasAlphaChannel() ? QByteArray("png") : QByteArray("jpeg"));
  if (!picture.hasAlphaChannel()) writer.setQuality(kThumbnailBytesJpegQuality);
  if (!writer.write(picture)) return bytes;
  if (encoded.size() >= bytes.size()) return bytes;
  // The buffer grew in steps while it was written: what the cache counts is
  // what it holds.
  encoded.squeeze();
  return encoded;
}

}  // namespace talvio
