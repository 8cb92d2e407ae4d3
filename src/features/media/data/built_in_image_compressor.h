#pragma once

#include "features/media/domain/image_compressor.h"

#include <QSize>
#include <QString>

#include <optional>

namespace talvio {

// Re-encodes a picked photo for sending, in a background worker: decoded with
// Qt's image readers (format recognised by content), turned upright by its
// EXIF orientation, scaled so that its shorter side is at most 1920 (read
// scaled, so a large JPEG is never decoded whole), and written without
// metadata: PNG for "image/png", JPEG at quality 82 for everything else.
//
// A picture that cannot be decoded (HEIC and other formats Qt cannot read), or
// whose header announces more pixels than the decoding budget, gives
// validation "image"/"unreadable": the sender then sends the file as it is.
class BuiltInImageCompressor final : public ImageCompressor {
 public:
  // The most pixels decoded for one picture (160 MB at four bytes a pixel).
  static constexpr qint64 kPixelBudget = 40'000'000;
  static constexpr int kShorterSide = 1920;
  static constexpr int kJpegQuality = 82;

  QCoro::Task<Result<LocalFile>> compress(LocalFile picked, QString targetPath) override;

  // The worker's job: reads `source`, writes the sending form to `target`; false
  // when the picture cannot (or may not) be decoded or the file not written.
  static bool encode(const QString& source, const QString& target, bool png);

  // The sending size of a picture of `upright` size: its shorter side 1920
  // when longer than that, the other side in proportion.
  static QSize targetSize(QSize upright);
};

// The output is PNG exactly when the picked type is "image/png".
bool isPng(const LocalFile& file);

// The upright pixel size of an encoded picture, from its header only.
std::optional<QSize> readImageSize(const QString& path);

}  // namespace talvio
