#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace talvio {

// A file on this device that the app picked, recorded or staged.
struct LocalFile {
  // Absolute path of the file.
  QString path;
  // The name shown to people and sent to the server; not necessarily the last
  // part of `path`.
  QString fileName;
  QString mimeType;
  qint64 sizeBytes = 0;
  // Picture or video size in pixels, when known.
  std::optional<qint64> width;
  std::optional<qint64> height;
  // Length of a video or voice recording, when known.
  std::optional<std::chrono::microseconds> duration;

  bool operator==(const LocalFile&) const = default;

  LocalFile withPath(QString value) const;
  LocalFile withFileName(QString value) const;
  LocalFile withSizeBytes(qint64 value) const;
  LocalFile withDuration(std::optional<std::chrono::microseconds> value) const;

  // "LocalFile(mimeType: image/jpeg, sizeBytes: 12)": no name or path, which
  // may say what the file is about.
  QString toString() const;
};

}  // namespace talvio
