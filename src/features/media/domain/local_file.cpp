/*
 * Builds changed copies of a file description: each helper copies the whole value and sets one
 * field, leaving the original and the file on disk as they were, so calls can be chained.
 */
#include "features/media/domain/local_file.h"

namespace talvio {

LocalFile LocalFile::withPath(QString value) const {
  LocalFile copy = *this;
  copy.path = std::move(value);
  return copy;
}

LocalFile LocalFile::withFileName(QString value) const {
  LocalFile copy = *this;
  copy.fileName = std::move(value);
  return copy;
}

LocalFile LocalFile::withSizeBytes(qint64 value) const {
  LocalFile copy = *this;
  copy.sizeBytes = value;
  return copy;
}

// Passing no value clears a known duration.
LocalFile LocalFile::withDuration(std::optional<std::chrono::microseconds> value) const {
  LocalFile copy = *this;
  copy.duration = value;
  return copy;
}

QString LocalFile::toString() const {
  return QStringLiteral("LocalFile(mimeType: %1, sizeBytes: %2)").arg(mimeType).arg(sizeBytes);
}

}  // namespace talvio
