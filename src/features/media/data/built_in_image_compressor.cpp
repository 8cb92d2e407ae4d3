/*
 * Turns a picked photo into an upright copy ready to send, scaled down where needed. compress
 * hands the blocking work to a pool thread through encode, which reads the header, settles target
 * size and decoding cost, and only then decodes, strips texts, encodes in memory and writes the
 * target. Failures inside encode are logged and come back as a plain false, which compress turns
 * into one validation error. After a success, compress reads byte size and dimensions back from
 * the written file, so the result describes what is on disk.
 */
#include "features/media/data/built_in_image_compressor.h"

#include "core/diagnostics/developer_log.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent>

#include <cmath>
#include <cstring>

namespace talvio {

namespace {

const QString kCompressorLog = QStringLiteral("talvio.media");

// The 270-degree rotation and the mirrored quarter turns contain the Rotate90 bit as well, so this
// one flag covers each transformation that swaps width and height.
bool turnsQuarter(QImageIOHandler::Transformations transformation) {
  return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

QSize uprightOf(QSize stored, QImageIOHandler::Transformations transformation) {
  return turnsQuarter(transformation) ? stored.transposed() : stored;
}

// The scale the JPEG reader decodes at for a requested size (1, 2, 4 or 8),
// as Qt's reader chooses it: the largest that still covers the size.
qint64 jpegScaleFor(QSize stored, QSize requested) {
  if (!requested.isValid() || requested.isEmpty()) return 1;
  // Whole-number division: 8000 by 6000 asked for as 2560 by 1920 gives 3 on both sides and so
  // ends at scale 2.
  const qint64 ratio = std::min(stored.width() / requested.width(), stored.height() / requested.height());
  if (ratio >= 8) return 8;
  if (ratio >= 4) return 4;
  if (ratio >= 2) return 2;
  return 1;
}

QString compressorReaderError(QImageReader::ImageReaderError error) {
  switch (error) {
    case QImageReader::FileNotFoundError:
      return QStringLiteral("FileNotFoundError");
    case QImageReader::DeviceError:
      return QStringLiteral("DeviceError");
    case QImageReader::UnsupportedFormatError:
      return QStringLiteral("UnsupportedFormatError");
    case QImageReader::InvalidDataError:
      return QStringLiteral("InvalidDataError");
    case QImageReader::UnknownError:
      break;
  }
  return QStringLiteral("UnknownError");
}

void logCompressionFailure(const QString& why) {
  developerLog(kCompressorLog, LogLevel::warning, QStringLiteral("image compression failed: ") + why);
}

// Only the pixels (and the colour space, which says what they mean): texts,
// EXIF and the like stay behind.
QImage withoutMetadata(const QImage& image) {
  if (image.textKeys().isEmpty()) return image;
  QImage clean(image.size(), image.format());
  if (clean.isNull()) return {};
  // The two images may pad their rows differently, so a row copy stops at the shorter stride.
  const auto rowBytes = static_cast<std::size_t>(std::min(image.bytesPerLine(), clean.bytesPerLine()));
  for (int y = 0; y < image.height(); ++y) std::memcpy(clean.scanLine(y), image.constScanLine(y), rowBytes);
  // Indexed formats store only table positions in the pixels; without the table the copied pixels
  // would have no colours.
  clean.setColorTable(image.colorTable());
  clean.setColorSpace(image.colorSpace());
  return clean;
}

}  // namespace

bool isPng(const LocalFile& file) { return file.mimeType == QLatin1String("image/png"); }

// Only the shorter side is bounded: 4000 by 3000 becomes 2560 by 1920, while 10000 by 2500 becomes
// 7680 by 1920. Smaller pictures are not enlarged, and encode relies on getting the same size back
// to know that no scaling is needed.
QSize BuiltInImageCompressor::targetSize(QSize upright) {
  const int shorter = std::min(upright.width(), upright.height());
  if (shorter <= kShorterSide) return upright;
  const double factor = double(kShorterSide) / shorter;
  return QSize(static_cast<int>(std::lround(upright.width() * factor)),
               static_cast<int>(std::lround(upright.height() * factor)));
}

bool BuiltInImageCompressor::encode(const QString& source, const QString& target, bool png) {
  QImageReader reader(source);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  // The header first: its size decides whether the picture may be decoded at all.
  const QSize stored = reader.size();
  if (!stored.isValid() || stored.isEmpty()) {
    logCompressionFailure(QStringLiteral("no picture size: ") + compressorReaderError(reader.error()));
    return false;
  }
  const QImageIOHandler::Transformations transformation = reader.transformation();
  const QSize upright = uprightOf(stored, transformation);
  const QSize wanted = targetSize(upright);
  // The reader takes the size in the stored orientation and turns afterwards.
  const QSize scaled = turnsQuarter(transformation) ? wanted.transposed() : wanted;
  const bool scaling = wanted != upright;
  // JPEG decodes at a fraction of its size; other formats decode whole, then scale.
  const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
  const qint64 scale = jpeg && scaling ? jpegScaleFor(stored, scaled) : 1;
  // Widened to 64 bits before multiplying, since the product of two header sizes can exceed an
  // int. An 8000 by 6000 JPEG counts as 4000 × 3000 = 12 million pixels and passes; the same
  // picture as PNG counts as 48 million and is turned away.
  const qint64 decodedPixels = (qint64(stored.width()) / scale) * (qint64(stored.height()) / scale);
  if (decodedPixels > kPixelBudget) {
    logCompressionFailure(QStringLiteral("%1 by %2 pixels is over the decoding budget")
                              .arg(stored.width())
                              .arg(stored.height()));
    return false;
  }
  if (scaling) reader.setScaledSize(scaled);
  QImage image = reader.read();
  if (image.isNull()) {
    logCompressionFailure(QStringLiteral("not decodable: ") + compressorReaderError(reader.error()));
    return false;
  }
  image = withoutMetadata(image);
  if (image.isNull()) {
    logCompressionFailure(QStringLiteral("no memory for the picture"));
    return false;
  }

  // Encoded in memory first, so a failed encoding leaves the target file untouched.
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, png ? "png" : "jpg");
    if (!png) writer.setQuality(kJpegQuality);
    if (!writer.write(image)) {
      logCompressionFailure(QStringLiteral("not encodable: ") + QString::number(int(writer.error())));
      return false;
    }
  }
  image = QImage();
  QFile out(target);
  // flush() pushes out QFile's own buffer, so a write error held back there shows up here and not
  // after true was returned.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush()) {
    logCompressionFailure(QStringLiteral("not written: ") + QString::number(int(out.error())));
    return false;
  }
  return true;
}

std::optional<QSize> readImageSize(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  const QSize stored = reader.size();
  if (!stored.isValid() || stored.isEmpty()) {
    developerLog(kCompressorLog, LogLevel::warning,
                 QStringLiteral("image size unreadable: ") + compressorReaderError(reader.error()));
    return std::nullopt;
  }
  return uprightOf(stored, reader.transformation());
}

QCoro::Task<Result<LocalFile>> BuiltInImageCompressor::compress(LocalFile picked, QString targetPath) {
  const bool png = isPng(picked);
  bool written = false;
  try {
    // Only the two paths and the flag go to the worker; only the answer comes back.
    QFuture<bool> encoding = QtConcurrent::run(&BuiltInImageCompressor::encode, picked.path, targetPath, png);
    written = co_await encoding;
  } catch (...) {
    // written stays false, so a throwing worker ends in the same answer as a false from encode.
    developerLog(kCompressorLog, LogLevel::warning,
                 QStringLiteral("image compression failed: ") + errorTypeName(std::current_exception()));
  }
  if (!written) co_return Err{AppFailure::validation(QStringLiteral("image"), QStringLiteral("unreadable"))};

  LocalFile file;
  file.path = targetPath;
  const QString name = picked.fileName;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Only a dot after the first character starts an extension: "trip.day1.heic" becomes
  // "trip.day1.jpg", while ".photo" is kept whole and becomes ".photo.jpg".
  file.fileName = (dot > 0 ? name.left(dot) : name) + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
  file.mimeType = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
  file.sizeBytes = QFileInfo(targetPath).size();
  // An unreadable size only leaves width and height as they were; the written file still counts as
  // a success.
  if (const std::optional<QSize> size = readImageSize(targetPath)) {
    file.width = size->width();
    file.height = size->height();
  }
  co_return Ok{file};
}

}  // namespace talvio
