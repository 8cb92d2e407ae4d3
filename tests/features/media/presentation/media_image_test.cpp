/*
 * Checks the way of a picture from received bytes to the widget that shows it, and what has to be
 * refused on that way. Small pictures are made in memory and given to the decoding and shrinking
 * functions directly, then to MediaImage through a repository that answers from a table. Results
 * reach the widget through the event loop, so the tests wait for a state, or let events run for a
 * moment to show that nothing further happens. One test starts this same program again as a child
 * process, to see how it ends while a decode is running.
 */
#include "core/di/provider_container.h"
#include "features/media/application/media_bytes.h"
#include "features/media/application/media_providers.h"
#include "features/media/application/thumbnail_bytes.h"
#include "features/media/domain/media_memory_cache.h"
#include "features/media/domain/media_repository.h"
#include "features/media/presentation/media_image.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A format Qt has no writer for leaves the result empty instead of failing, and the test of the
// readers relies on that to leave such formats out.
QByteArray encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// PNG readers check a CRC-32 at the end of each chunk, so the handmade file needs correct ones to
// be taken for a sound PNG. The cast to quint8 matters: where char is signed, a byte above 127
// would otherwise be extended with ones and spoil the upper bits.
quint32 testCrc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (char c : bytes) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xffffffffu;
}

// PNG stores its numbers with the highest byte first, whatever the machine uses: 60000 is written
// as the bytes 0, 0, 234, 96.
void appendBigEndian(QByteArray& out, quint32 v) {
  out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// A PNG whose header says 60000 × 60000 pixels (14 GB decoded) in a file of
// about a kilobyte: its pixel data never comes.
QByteArray pngBomb() {
  // The length counts the data alone, while the checksum covers the type and the data but not the
  // length. That is why the two are joined in body before the checksum is taken.
  const auto chunk = [](const char* type, const QByteArray& data) {
    QByteArray out;
    appendBigEndian(out, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    appendBigEndian(out, testCrc32(body));
    return out;
  };
  QByteArray header;
  appendBigEndian(header, 60000);
  appendBigEndian(header, 60000);
  // Eight bits per sample, colour type 2 for RGB, then the standard compression and filter methods
  // and no interlacing. With width and height this makes the 13 bytes a PNG header must have.
  header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
  // A zlib stream of one stored block of zeros.
  QByteArray idat("\x78\x01\x01\x00\x04\xff\xfb", 7);
  // The number of zeros has to agree with the length the block's header announces, so neither can
  // be changed alone.
  idat.append(QByteArray(1024, '\0'));
  appendBigEndian(idat, 0);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", QByteArray());
}

// The condition is never met, so this lasts for the whole duration. It serves checks that
// something does not happen: a late result gets its chance to arrive before the test looks.
void processEventsFor(std::chrono::milliseconds duration) {
  processEventsUntil([] { return false; }, duration);
}

TEST(MediaImageDecodingTest, PicturesAreDecodedAtTheSizeTheyAreShown) {
  // Cover has to fill the box's height, so a picture wider than the box is decoded wider than the
  // box: 300 × 100 at a height of 100 needs 300. 4000 × 1000 needs 400, just what the limit of
  // four box widths allows. A width of 0 must not reach the division and falls back to the box
  // width.
  const std::vector<std::tuple<qint64, qint64, double, double, MediaFit, double>> cases{
      {4000, 1000, 100, 100, MediaFit::cover, 400},   // relatively wider: 4 box widths at most
      {1000, 4000, 100, 100, MediaFit::cover, 100},   // taller: the box width
      {300, 100, 100, 100, MediaFit::cover, 300},     // wider: at the box's height
      {4000, 1000, 100, 100, MediaFit::contain, 100}, // contain: the box width
      {0, 1000, 100, 100, MediaFit::cover, 100},      // no usable size: the box width
  };
  for (const auto& [w, h, bw, bh, fit, expected] : cases) {
    EXPECT_DOUBLE_EQ(mediaDecodeWidth(w, h, bw, bh, fit), expected) << w << "x" << h;
  }
  // The last argument is the width wanted in pixels. 4000 goes down to 800, a fifth, and the
  // height follows from 1000 to 200.
  const QImage wide =
      decodeMediaPicture(encode(QImage(4000, 1000, QImage::Format_RGB32), "JPEG"), QStringLiteral("image/jpeg"), 800);
  EXPECT_EQ(wide.width(), 800);
  EXPECT_EQ(wide.height(), 200);
  // Never enlarged.
  EXPECT_EQ(
      decodeMediaPicture(encode(QImage(50, 40, QImage::Format_RGB32), "PNG"), QStringLiteral("image/png"), 800).width(),
      50);
}

TEST(MediaImageDecodingTest, ADecompressionBombIsRefusedFromItsHeader) {
  const QByteArray bomb = pngBomb();
  ASSERT_LT(bomb.size(), 64 * 1024);
  // A header Qt reads: it is the budget that refuses it, not a broken file.
  QBuffer buffer;
  // The data has to be set before the buffer is opened, since QBuffer ignores setData while it is
  // open.
  buffer.setData(bomb);
  buffer.open(QIODevice::ReadOnly);
  // size() reads the header without decoding the pixels, so asking for it costs no memory even for
  // this picture.
  EXPECT_EQ(QImageReader(&buffer).size(), QSize(60000, 60000));
  // Both refusals look the same to the caller, a null image: one for a picture too large to
  // decode, the next for bytes that are no picture at all.
  EXPECT_TRUE(decodeMediaPicture(bomb, QStringLiteral("image/png"), 200).isNull());
  EXPECT_TRUE(decodeMediaPicture("definitely not a picture", QStringLiteral("image/jpeg"), 200).isNull());
}

// The fill gives defined pixels. A new QImage holds whatever was in memory, and the tests that
// compare encoded sizes would then depend on chance.
QImage grey(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::gray);
  return image;
}

// The format is found from the bytes here, without a declared type. Bytes that can't be read leave
// a null image, whose size is 0 × 0.
QSize decodedSize(const QByteArray& bytes) {
  QImage image;
  image.loadFromData(bytes);
  return image.size();
}

// Serves two ends: that it is set tells the child process from the parent, and its value is the
// path of the file the child's decode writes when it is done.
const char* const kPicturePoolMarkVariable = "TALVIO_PICTURE_POOL_MARK";

// The child: a decode still running on the pool when its test ends and the
// process goes on to end.
TEST(MediaPicturePoolChild, EndsWhileADecodeRuns) {
  const QString mark = qEnvironmentVariable(kPicturePoolMarkVariable);
  if (mark.isEmpty()) GTEST_SKIP() << "runs only as the child of MediaPicturePoolTest";
  QSemaphore started;
  // The semaphore is captured by reference and the path by value, for a reason: the job outlives
  // this function. It touches the semaphore once, at its start, and the test waits for that before
  // it returns, while the path is still needed 300 ms later.
  mediaPicturePool()->start([&started, mark] {
    started.release();
    // Long enough for the test to return and the process to begin ending while the job sleeps. The
    // file is therefore written only if the ending process waits for the pool.
    QThread::msleep(300);
    QFile file(mark);
    if (file.open(QIODevice::WriteOnly)) file.write("finished");
  });
  // Without this wait the test could return before the job had started, and the semaphore would be
  // gone when the job released it.
  started.acquire();
}

TEST(MediaPicturePoolTest, TheProcessEndsOnlyOnceItsDecodesHaveFinished) {
  if (!qEnvironmentVariableIsEmpty(kPicturePoolMarkVariable)) GTEST_SKIP() << "already the child";
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const QString mark = directory.filePath(QStringLiteral("mark"));
  QProcess child;
  // The child inherits the whole environment and gets one variable more, so settings Qt needs to
  // start, such as its platform, still hold there.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kPicturePoolMarkVariable), mark);
  child.setProcessEnvironment(environment);
  // The filter names the child test as text. If that test is renamed without changing it here,
  // nothing runs, the file is never written and the check below fails.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=MediaPicturePoolChild.EndsWhileADecodeRuns")});
  ASSERT_TRUE(child.waitForFinished(60'000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  QFile written(mark);
  // A normal exit alone does not prove the point, as a process that dropped the job could also end
  // with 0. The file's existence and its full text show that the job ran to its end.
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the decode was cut off by the process's end";
  EXPECT_EQ(written.readAll(), QByteArray("finished"));
}

TEST(MediaImageDecodingTest, AThumbnailIsKeptAtTheSizeBubblesDraw) {
  QImage clear(1200, 800, QImage::Format_ARGB32);
  clear.fill(QColor(10, 20, 30, 100));
  const QByteArray big = encode(grey(1600, 1200), "JPEG");
  const QByteArray small = encode(grey(300, 200), "JPEG");
  const QByteArray tall = encode(grey(900, 1600), "JPEG");
  const QByteArray transparent = encode(clear, "PNG");
  const QString jpeg = QStringLiteral("image/jpeg");
  const QString png = QStringLiteral("image/png");
  // The shorter side is brought to 360 and the other follows: 1600 × 1200 becomes 480 × 360, 900 ×
  // 1600 becomes 360 × 640 and 1200 × 800 becomes 540 × 360. In the other rows the bytes come back
  // unchanged and the size given is not looked at.
  const std::vector<std::tuple<const char*, QByteArray, QString, QSize, bool>> cases{
      {"large photo", big, jpeg, QSize(480, 360), true},
      {"tall photo: its width is the shorter side", tall, jpeg, QSize(360, 640), true},
      {"transparency stays", transparent, png, QSize(540, 360), true},
      {"small already", small, jpeg, QSize(300, 200), false},
      {"not a picture", QByteArray("definitely not a picture"), jpeg, QSize(), false},
      {"past the pixel budget", pngBomb(), png, QSize(), false},
      {"not what it says it is", big, png, QSize(), false},
      {"a type that is never cut down", big, QStringLiteral("image/gif"), QSize(), false},
  };
  for (const auto& [name, bytes, mime, size, shrunk] : cases) {
    const QByteArray kept = shrinkThumbnailBytes(bytes, mime, 360);
    // Unchanged bytes are the answer for a small picture and for one that can't be handled alike,
    // so the caller has something to keep in either case.
    EXPECT_EQ(kept != bytes, shrunk) << name;
    if (shrunk) {
      EXPECT_LT(kept.size(), bytes.size()) << name;
      EXPECT_EQ(decodedSize(kept), size) << name;
    }
  }
  // Equal dimensions would not show a lost alpha channel. It would be lost if the smaller copy
  // were written as a JPEG, which has none.
  QImage back;
  back.loadFromData(shrinkThumbnailBytes(transparent, png, 360));
  EXPECT_TRUE(back.hasAlphaChannel());
}

// Downloads answered from a table, counting what was asked.
class TableMediaRepository final : public MediaRepository {
 public:
  Stream<UploadProgress> upload(LocalFile, UploadPurpose, QList<double>) override { return {}; }
  // The table is read at the moment of the call, so a test can add an answer between a failed try
  // and the retry. An id without an entry fails as not found, and the counter goes up for failures
  // too. The variant asked for makes no difference.
  Stream<DownloadProgress> download(Attachment attachment, MediaVariant) override {
    ++downloads;
    const auto found = answers.constFind(attachment.id);
    const DownloadProgress outcome =
        found == answers.constEnd() ? DownloadProgress(DownloadFailed{AppFailure::notFound()}) : *found;
    return Stream<DownloadProgress>::of({outcome});
  }
  Stream<DownloadProgress> downloadToFile(Attachment, QString) override { return {}; }
  QCoro::Task<Result<QUrl>> resolveDownload(Attachment) override { co_return Err{AppFailure::notFound()}; }
  void forgetUrls(const QSet<QString>&) override {}

  QHash<QString, DownloadProgress> answers;
  int downloads = 0;
};

class MediaImageTest : public ::testing::Test {
 protected:
  // The container takes its share of the repository here, so the repository has to be declared
  // before it: members are initialised in the order of their declaration, not in the order written
  // here.
  MediaImageTest()
      : container({mediaRepositoryProvider.overrideWithValue(std::shared_ptr<MediaRepository>(repository))}) {}

  // The size is 400 × 300 whatever the answer later holds, and there is no URL, so the picture has
  // to come from the memory cache or from the repository.
  Attachment photo(const QString& id, bool video = false) {
    Attachment a;
    a.id = id;
    a.mimeType = video ? QStringLiteral("video/mp4") : QStringLiteral("image/jpeg");
    a.width = 400;
    a.height = 300;
    return a;
  }

  // The host owns the image, which therefore lives until the fixture ends; a test can keep several
  // at once.
  MediaImage* show(const Attachment& attachment, QSize box = {120, 90}) {
    auto* image = new MediaImage(container, MediaImage::Config{attachment, box}, &host);
    image->show();
    return image;
  }

  void SetUp() override { ensureUiKit(); }

  // The order of these three matters at the end as well. Members are destroyed from last to first,
  // so the host and its images go before the container they were given.
  std::shared_ptr<TableMediaRepository> repository = std::make_shared<TableMediaRepository>();
  ProviderContainer container;
  QWidget host;
};

TEST_F(MediaImageTest, APictureComesFromMemoryOrADownloadAndAFailedPhotoOffersARetry) {
  const Attachment cached = photo(QStringLiteral("m1"));
  // Written as the original, while the widget later looks for a thumbnail. This is what makes the
  // count of downloads below a real check.
  container.read(mediaMemoryCacheProvider)
      ->write(cached, MediaVariant::original, encode(QImage(400, 300, QImage::Format_RGB32), "JPEG"));
  MediaImage* fromMemory = show(cached);
  ASSERT_EVENTUALLY(fromMemory->hasPicture());
  // An original serves as the thumbnail: nothing was downloaded.
  EXPECT_EQ(repository->downloads, 0);
  // The stored picture is 400 wide, so a width of at most 320 shows that it was scaled down for
  // its box and not decoded whole.
  EXPECT_LE(fromMemory->picture().width(), 160 * 2);

  MediaImage* missing = show(photo(QStringLiteral("m2")));
  ASSERT_EVENTUALLY(missing->placeholder() && missing->placeholder()->interactive());
  EXPECT_EQ(missing->placeholder()->config().label, QStringLiteral("Not available"));
  // The answer has to be in the table before the press, because the retry asks the repository
  // again and would otherwise fail the same way.
  repository->answers.insert(QStringLiteral("m2"),
                             DownloadDone{encode(QImage(40, 30, QImage::Format_RGB32), "JPEG")});
  missing->placeholder()->accessiblePress();
  EXPECT_EVENTUALLY(missing->hasPicture());
  EXPECT_TRUE(container.read(mediaMemoryCacheProvider)->read(photo(QStringLiteral("m2")), MediaVariant::thumbnail));

  // A downloaded thumbnail larger than any bubble draws stays in memory cut
  // down, and the picture still comes.
  Attachment large = photo(QStringLiteral("m4"));
  large.width = 2000;
  large.height = 1500;
  const QByteArray whole = encode(grey(2000, 1500), "JPEG");
  repository->answers.insert(QStringLiteral("m4"), DownloadDone{whole});
  MediaImage* shrunk = show(large);
  ASSERT_EVENTUALLY(shrunk->hasPicture());
  const std::optional<QByteArray> kept =
      container.read(mediaMemoryCacheProvider)->read(large, MediaVariant::thumbnail);
  ASSERT_TRUE(kept);
  EXPECT_LT(kept->size(), whole.size());
  // 2000 × 1500 is reduced until its shorter side, here the height, is the size kept for
  // thumbnails. Taking the smaller of the two spares the test from knowing which side that is.
  EXPECT_EQ(std::min(decodedSize(*kept).width(), decodedSize(*kept).height()), thumbnailShortSidePixels());

  // A video whose poster cannot be had keeps its plain placeholder.
  MediaImage* video = show(photo(QStringLiteral("v1"), true));
  // Four downloads by now: two for m2 with its retry, one for m4 and one for v1, as m1 came from
  // memory. The count shows that the poster was asked for, and the events after it let the failure
  // arrive.
  ASSERT_EVENTUALLY(video->placeholder() != nullptr && repository->downloads >= 4);
  processEventsFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(video->placeholder()->interactive());
  EXPECT_EQ(video->placeholder()->config().label, QStringLiteral("Video"));

  // Small boxes show the icon alone.
  MediaImage* small = show(photo(QStringLiteral("m3")), QSize(40, 40));
  ASSERT_EVENTUALLY(small->placeholder() != nullptr);
  // A box of 40 × 40 has no room for words, so the label is left empty and not merely hidden or
  // cut.
  EXPECT_TRUE(small->placeholder()->config().label.isEmpty());
  EXPECT_EQ(small->placeholder()->config().iconSize, 18);
}

TEST_F(MediaImageTest, ABombFromTheServerNeverDecodesAndOffersNoRetry) {
  repository->answers.insert(QStringLiteral("bomb"), DownloadDone{pngBomb()});
  Attachment bomb = photo(QStringLiteral("bomb"));
  // The type has to match the bytes. Left as image/jpeg, the PNG would be refused for its type,
  // and the test would say nothing about its size.
  bomb.mimeType = QStringLiteral("image/png");
  MediaImage* image = show(bomb);
  ASSERT_EVENTUALLY(image->placeholder() != nullptr && repository->downloads == 1);
  // The placeholder is there while the picture is still loading, so seeing it proves nothing yet.
  // The pause lets the decode report before the checks. The download itself succeeded, and another
  // would bring the same bytes, hence no retry.
  processEventsFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(image->hasPicture());
  ASSERT_TRUE(image->placeholder());
  EXPECT_FALSE(image->placeholder()->interactive());
}

// A drawing that names a file of this machine (a pipe: reading it would wait
// for a writer) and an address on a local listener.
QByteArray hostileDrawing(const QString& pipe, quint16 port) {
  // arg() fills the lowest marker first, so the path goes to %1 and the port to %2. The red square
  // needs neither of them, so a reader that accepted the drawing would have something to paint
  // even if both links failed.
  return QStringLiteral(
             "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='64' "
             "height='64'><image xlink:href='file://%1' width='64' height='64'/><image "
             "xlink:href='https://127.0.0.1:%2/x.png' width='64' height='64'/><rect width='64' height='64' "
             "fill='red'/></svg>")
      .arg(pipe)
      .arg(port)
      .toUtf8();
}

TEST(MediaImageDecodingTest, APictureIsReadOnlyByTheReadersItsTypeAllows) {
  QTemporaryDir dir;
  const QString pipe = dir.filePath(QStringLiteral("secret"));
  // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here. A
  // reader that follows the link therefore hangs, which is easier to notice than a file read in
  // silence.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
  const QByteArray drawing = hostileDrawing(pipe, listener.serverPort());
  // What it is: a drawing Qt would render if asked to guess.
  QBuffer plain;
  plain.setData(QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>"));
  plain.open(QIODevice::ReadOnly);
  // Shows that an SVG reader is installed where the test runs. Without one the drawings below
  // would be refused for lack of a reader, and the test would pass without proving anything.
  EXPECT_EQ(QImageReader(&plain).format(), QByteArray("svg"));

  const QByteArray jpegBytes = encode(grey(40, 30), "JPEG");
  const QByteArray pngBytes = encode(grey(40, 30), "PNG");
  const QByteArray gifBytes = encode(grey(40, 30), "GIF");
  const QByteArray webpBytes = encode(grey(40, 30), "WEBP");
  struct Case {
    const char* name;
    QByteArray bytes;
    QString mime;
    bool decodes;
  };
  // The declared type picks the reader and the bytes must fit it, so a sound PNG called a JPEG
  // fails too. A drawing is refused even under its own type. video/mp4 stands for the video's
  // poster, which is read as a JPEG.
  const std::vector<Case> cases{
      {"a drawing said to be a JPEG", drawing, QStringLiteral("image/jpeg"), false},
      {"a drawing said to be a PNG", drawing, QStringLiteral("image/png"), false},
      {"a drawing said to be a video poster", drawing, QStringLiteral("video/mp4"), false},
      {"a drawing said to be a drawing", drawing, QStringLiteral("image/svg+xml"), false},
      {"a PNG said to be a JPEG", pngBytes, QStringLiteral("image/jpeg"), false},
      {"a JPEG of no known type", jpegBytes, QStringLiteral("application/octet-stream"), false},
      {"a JPEG", jpegBytes, QStringLiteral("image/jpeg"), true},
      {"a PNG", pngBytes, QStringLiteral("image/png"), true},
      {"a GIF", gifBytes, QStringLiteral("image/gif"), true},
      {"a WebP", webpBytes, QStringLiteral("image/webp"), true},
      {"a poster as JPEG", jpegBytes, QStringLiteral("video/mp4"), true},
  };
  for (const Case& c : cases) {
    // Qt may lack a writer for GIF or WebP, and encode then gives no bytes. Such a row could not
    // say anything about reading and is left out.
    if (c.bytes.isEmpty()) continue;
    // Off this thread: a reader that opened the pipe would wait there.
    QFuture<QImage> decoding =
        QtConcurrent::run([bytes = c.bytes, mime = c.mime] { return decodeMediaPicture(bytes, mime, 64); });
    ASSERT_TRUE(processEventsUntil([&] { return decoding.isFinished(); }, std::chrono::seconds(10)))
        << c.name << ": it opened the file the drawing names";
    EXPECT_EQ(!decoding.result().isNull(), c.decodes) << c.name;
  }
  // QTcpServer takes new connections in the event loop, so an attempt made during the decodes
  // would not show in the next check without this.
  processEventsFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(listener.hasPendingConnections()) << "the address the drawing names was asked";

  // A file on this device goes by the same rule.
  QFile file(dir.filePath(QStringLiteral("photo.jpg")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The drawing names a missing file this time and not the pipe, because this decode runs on the
  // test's own thread, where a blocked read could not be timed out.
  file.write(hostileDrawing(QStringLiteral("/nonexistent"), listener.serverPort()));
  file.close();
  EXPECT_TRUE(decodeMediaPictureFile(file.fileName(), QStringLiteral("image/jpeg"), 64).isNull());
}

TEST_F(MediaImageTest, APictureThatIsNotWhatItsTypeSaysShowsThePlaceholder) {
  // photo() declares image/jpeg, so a successful download delivers bytes that don't fit their
  // type. This takes the rule checked above through the widget: the placeholder stays, and it is
  // not the one that offers a retry after a failed download.
  repository->answers.insert(QStringLiteral("svg"), DownloadDone{hostileDrawing(QStringLiteral("/nonexistent"), 9)});
  MediaImage* image = show(photo(QStringLiteral("svg")));
  ASSERT_EVENTUALLY(image->placeholder() != nullptr && repository->downloads == 1);
  processEventsFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(image->hasPicture());
  ASSERT_TRUE(image->placeholder());
  EXPECT_FALSE(image->placeholder()->interactive()) << "nothing to retry";
}

}  // namespace
}  // namespace talvio
