#pragma once

#include "core/domain/result.h"
#include "features/media/domain/local_file.h"

#include <QCoroTask>
#include <QString>

namespace talvio {

// Writes the sending form of a picked photo (upright, without metadata, large
// pictures scaled down) to `targetPath`, whose folder exists. Gives the written
// file, or validation "image"/"unreadable" when the picture cannot be decoded
// or is too large to decode safely; the sender then sends the picked file as a
// file.
class ImageCompressor {
 public:
  virtual ~ImageCompressor() = default;
  virtual QCoro::Task<Result<LocalFile>> compress(LocalFile picked, QString targetPath) = 0;
};

}  // namespace talvio
