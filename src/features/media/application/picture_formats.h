#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImageReader>
#include <QList>
#include <QString>

#include <memory>

namespace talvio {

// The image readers a picture announced as `mimeType` may be decoded with:
// JPEG, PNG, WebP and GIF each by its own reader, a video's poster as JPEG or
// PNG, nothing else. Bytes are never handed to a reader chosen by looking at
// them: a vector drawing (which would open the files and addresses it names)
// or any other format decodes as nothing, and the placeholder shows.
QList<QByteArray> pictureFormatsOf(const QString& mimeType);

// A reader of `device` bound to `format` alone, or none when that reader
// cannot take these bytes.
std::unique_ptr<QImageReader> pictureReaderOf(QIODevice* device, const QByteArray& format);

}  // namespace talvio
