/*
 * Runs the compressor on pictures made in memory and judges both the LocalFile it returns and the
 * file it writes. Qt encodes the pictures, and the helpers at the top build by hand what the tests
 * need beyond that: an EXIF block, and headers whose sizes and checksum are changed. The fixture
 * writes the source into a temporary folder, describes it as a picked file and passes an output
 * path in the same folder. The tests cover orientation, metadata, the size limit, the output type
 * and name, and the failure for input that cannot be decoded.
 */
#include "features/media/data/built_in_image_compressor.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A quality of -1 leaves the choice to the format's default.
QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

// High byte first, as JPEG, PNG and the EXIF block below need it: 300 becomes the bytes 1 and 44.
// Bits above the lower 16 are dropped.
QByteArray be16(int value) {
  QByteArray bytes(2, '\0');
  bytes[0] = char((value >> 8) & 0xff);
  bytes[1] = char(value & 0xff);
  return bytes;
}
// Joins two 16-bit halves, the upper one first: 7000 becomes 00 00 1b 58.
QByteArray be32(quint32 value) { return be16(int(value >> 16)) + be16(int(value & 0xffff)); }

// An EXIF block (APP1) with the camera's make and an orientation.
QByteArray exifSegment(int orientation, const QByteArray& make) {
  // "MM" announces big-endian numbers, in line with be16 and be32. The 8 is the offset of the
  // directory, which starts right after this 8-byte header.
  QByteArray tiff = QByteArray("MM\0\x2a", 4) + be32(8);
  tiff += be16(2);
  // The closing zero counts towards the length. The text is stored by offset, which TIFF does for
  // values of more than four bytes, so `make` needs at least four characters.
  const QByteArray makeText = make + '\0';
  // The text lies behind the header (8), the entry count (2), two entries of 12 bytes and the link
  // to a next directory (4), so at offset 38. Another entry would move it.
  tiff += be16(0x010f) + be16(2) + be32(quint32(makeText.size())) + be32(8 + 2 + 2 * 12 + 4);  // Make, ASCII
  // A short fills the first half of the four-byte value field, so two zero bytes pad it.
  tiff += be16(0x0112) + be16(3) + be32(1) + be16(orientation) + be16(0);                       // Orientation
  tiff += be32(0) + makeText;
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  // The segment length includes its own two bytes but not the marker, hence the + 2.
  return QByteArray("\xff\xe1", 2) + be16(int(payload.size()) + 2) + payload;
}

// The JPEG with `segment` right after its start marker.
QByteArray withSegment(const QByteArray& jpeg, const QByteArray& segment) { return jpeg.left(2) + segment + jpeg.mid(2); }

// The CRC-32 that PNG uses, taken bit by bit. The cast to quint8 keeps bytes from 0x80 up from
// being sign-extended, and the subtraction gives a mask of ones when the low bit is set and zero
// otherwise, so the polynomial is applied just in the first case.
quint32 pngCrc(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (char byte : bytes) {
    crc ^= quint8(byte);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

class ImageCompressorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // The file is closed on return, so the bytes are on disk before a reader opens the path.
  QString write(const char* name, const QByteArray& bytes) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
  }
  LocalFile picked(const QString& path, const QString& name, const QString& mimeType) {
    LocalFile file;
    file.path = path;
    file.fileName = name;
    file.mimeType = mimeType;
    // Read from disk, so the source must be written before it is described.
    file.sizeBytes = QFileInfo(path).size();
    return file;
  }
  // The prefix keeps the output from overwriting a source of the same name in the same folder.
  QString target(const char* name) const { return dir_.filePath(QStringLiteral("out-") + QString::fromLatin1(name)); }

  Result<LocalFile> compress(const LocalFile& file, const QString& to) {
    return resultOf(compressor_.compress(file, to), std::chrono::seconds(20));
  }

  QTemporaryDir dir_;
  BuiltInImageCompressor compressor_;
};

TEST_F(ImageCompressorTest, AQuarterTurnedPhotoComesOutUprightWithoutItsMetadata) {
  // Upright 2000 x 2400, red in its top-left corner; stored turned back a quarter,
  // with the EXIF orientation (6) that turns it upright again.
  QImage upright(2000, 2400, QImage::Format_RGB32);
  upright.fill(Qt::blue);
  // The temporary painter ends with this statement, so painting is finished before the image is
  // transformed.
  QPainter(&upright).fillRect(0, 0, 300, 300, Qt::red);
  const QImage stored = upright.transformed(QTransform().rotate(-90));
  const QString source =
      write("IMG_0042.jpg", withSegment(encoded(stored, "jpg", 90), exifSegment(6, "TalvioTestCam")));
  // Makes sure Qt understands the handmade EXIF block; otherwise the checks below would say
  // nothing about orientation.
  ASSERT_EQ(QImageReader(source).transformation(), QImageIOHandler::TransformationRotate90);

  const Result<LocalFile> result = compress(picked(source, QStringLiteral("IMG_0042.jpg"), QStringLiteral("image/jpeg")),
                                            target("a.jpg"));
  ASSERT_TRUE(result.ok()) << result.err()->failure.toString().toStdString();
  const LocalFile& out = result.ok()->value;
  EXPECT_EQ(out.fileName, QStringLiteral("IMG_0042.jpg"));
  EXPECT_EQ(out.mimeType, QStringLiteral("image/jpeg"));
  // The shorter side goes from 2000 to 1920, a factor of 0.96, and 2400 x 0.96 = 2304.
  EXPECT_EQ(out.width, 1920);
  EXPECT_EQ(out.height, 2304);
  EXPECT_EQ(out.sizeBytes, QFileInfo(target("a.jpg")).size());
  EXPECT_FALSE(out.duration.has_value());

  QFile written(target("a.jpg"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  EXPECT_FALSE(bytes.contains("Exif"));
  EXPECT_FALSE(bytes.contains("TalvioTestCam"));
  QImageReader reader(target("a.jpg"));
  EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone);
  const QImage image = reader.read();
  ASSERT_EQ(image.size(), QSize(1920, 2304));
  // The red square shrinks to 288 pixels a side, so (60, 60) lies well inside it. JPEG is lossy,
  // hence a threshold and not an exact colour.
  EXPECT_GT(image.pixelColor(60, 60).red(), 200);      // red stays top left
  EXPECT_GT(image.pixelColor(1800, 2200).blue(), 200);  // blue elsewhere
}

TEST_F(ImageCompressorTest, TheShorterSideIsLimitedTo1920) {
  struct Case {
    QSize upright;
    QSize expected;
  };
  // The shorter side decides: 12000 x 1000 stays as it is in spite of its length. For 5000 x 1921
  // the longer side becomes 5000 x 1920 / 1921 = 4997.4, rounded to 4997.
  for (const Case& c : {Case{{4000, 3000}, {2560, 1920}}, Case{{3024, 4032}, {1920, 2560}},
                        Case{{3000, 2500}, {2304, 1920}}, Case{{5000, 1921}, {4997, 1920}},
                        Case{{1920, 1080}, {1920, 1080}}, Case{{12000, 1000}, {12000, 1000}},
                        Case{{1920, 1920}, {1920, 1920}}, Case{{1921, 1921}, {1920, 1920}}}) {
    EXPECT_EQ(BuiltInImageCompressor::targetSize(c.upright), c.expected) << c.upright.width() << "x" << c.upright.height();
  }
  // And a real picture one pixel over.
  QImage image(2500, 1921, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  const QString source = write("wide.jpg", encoded(image, "jpg"));
  const Result<LocalFile> result = compress(picked(source, QStringLiteral("wide.jpg"), QStringLiteral("image/jpeg")),
                                            target("wide.jpg"));
  ASSERT_TRUE(result.ok());
  // 2500 x 1920 / 1921 is 2498.7 and rounds up, so cutting off the fraction would fail here.
  EXPECT_EQ(QSize(int(*result.ok()->value.width), int(*result.ok()->value.height)), QSize(2499, 1920));
}

TEST_F(ImageCompressorTest, PngStaysPngOnlyForItsExactTypeAndNamesFollowTheOutput) {
  QImage clear(64, 48, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  QPainter(&clear).fillRect(0, 0, 32, 48, Qt::green);
  const QString png = write("scan.final.png", encoded(clear, "png"));
  QImage plain(40, 30, QImage::Format_RGB32);
  plain.fill(Qt::yellow);
  // Qt writes and reads WebP through an image plugin, which has to be present where this test
  // runs.
  const QString webp = write("IMG_0042.webp", encoded(plain, "webp"));
  const QString bmp = write("drawing", encoded(plain, "bmp"));

  struct Case {
    QString path;
    QString name;
    QString mimeType;
    QString expectedName;
    QString expectedType;
  };
  // The second case has the same PNG bytes as the first, but its type is spelled in capitals, so
  // it becomes a JPEG. In the names the last suffix is replaced, and "drawing", which has none,
  // gains one.
  const QList<Case> cases{
      {png, "scan.final.png", "image/png", "scan.final.png", "image/png"},
      {png, "shot.png", "IMAGE/PNG", "shot.jpg", "image/jpeg"},
      {webp, "IMG_0042.webp", "image/webp", "IMG_0042.jpg", "image/jpeg"},
      {bmp, "drawing", "image/bmp", "drawing.jpg", "image/jpeg"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The output has no suffix, so the format the reader reports below comes from the content.
    const QString to = dir_.filePath(QStringLiteral("out-%1").arg(n++));
    const Result<LocalFile> result = compress(picked(c.path, c.name, c.mimeType), to);
    ASSERT_TRUE(result.ok()) << c.name.toStdString();
    EXPECT_EQ(result.ok()->value.fileName, c.expectedName);
    EXPECT_EQ(result.ok()->value.mimeType, c.expectedType);
    QImageReader reader(to);
    EXPECT_EQ(reader.format(), c.expectedType == QLatin1String("image/png") ? QByteArray("png") : QByteArray("jpeg"))
        << c.name.toStdString();
  }
  // The PNG kept its transparency.
  const QImage out(dir_.filePath(QStringLiteral("out-0")));
  ASSERT_TRUE(out.hasAlphaChannel());
  EXPECT_EQ(out.pixelColor(50, 10).alpha(), 0);
  // PNG is lossless, so the colour can be compared exactly. Green covers x from 0 to 31; x = 50
  // lies in the transparent part.
  EXPECT_EQ(out.pixelColor(10, 10), QColor(Qt::green));
}

TEST_F(ImageCompressorTest, WhatCannotOrMayNotBeDecodedIsUnreadable) {
  LogCapture logs;
  const AppFailure unreadable = AppFailure::validation(QStringLiteral("image"), QStringLiteral("unreadable"));

  // Headers that announce far more pixels than the budget, on a few bytes of data.
  QByteArray jpegBomb = encoded(QImage(16, 16, QImage::Format_RGB32), "jpg");
  const qsizetype sof = jpegBomb.indexOf(QByteArray("\xff\xc0", 2));
  ASSERT_GT(sof, 0);
  // Behind the two marker bytes come the length (2) and the sample precision (1), so the height
  // starts at + 5 and the width follows.
  jpegBomb.replace(sof + 5, 4, be16(60000) + be16(60000));  // height, width
  QByteArray pngBomb = encoded(QImage(16, 16, QImage::Format_RGB32), "png");
  // The signature (8), the chunk length (4) and the chunk type (4) precede the width and height.
  // At four bytes a pixel, 7000 x 7000 takes 196 million bytes.
  pngBomb.replace(16, 8, be32(7000) + be32(7000));  // inside Qt's own allocation limit
  // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, and is stored
  // right behind them at 29. With a stale one the reader could reject the header before its size
  // is looked at.
  pngBomb.replace(29, 4, be32(pngCrc(pngBomb.mid(12, 17))));
  ASSERT_EQ(QImageReader(write("bomb.png", pngBomb)).size(), QSize(7000, 7000));

  // A HEIC file, and text: Qt cannot read them.
  const QByteArray heic = be32(24) + QByteArray("ftypheic") + be32(0) + QByteArray("mif1heic") + QByteArray(200, '\x11');

  struct Case {
    const char* name;
    QByteArray bytes;
    const char* mimeType;
    const char* log;
  };
  for (const Case& c : {Case{"bomb.jpg", jpegBomb, "image/jpeg", "over the decoding budget"},
                        Case{"bomb.png", pngBomb, "image/png", "over the decoding budget"},
                        Case{"photo.heic", heic, "image/heic", "image compression failed"},
                        Case{"notes.jpg", QByteArray("just words, no picture").repeated(10), "image/jpeg",
                             "image compression failed"}}) {
    // Cleared for each case, so that a line logged by an earlier one cannot satisfy the check at
    // the end.
    logs.clear();
    const QString source = write(c.name, c.bytes);
    const QString to = target(c.name);
    const Result<LocalFile> result = compress(picked(source, QString::fromLatin1(c.name), QString::fromLatin1(c.mimeType)), to);
    ASSERT_TRUE(result.err()) << c.name;
    // The failure is the same for the four cases; the log line is what tells an oversized picture
    // from one that cannot be read.
    EXPECT_EQ(result.err()->failure, unreadable) << c.name;
    EXPECT_FALSE(QFile::exists(to)) << c.name;
    EXPECT_TRUE(logs.contains(QStringLiteral("talvio.media"), 900, QString::fromLatin1(c.log))) << c.name;
  }
}

}  // namespace
}  // namespace talvio
