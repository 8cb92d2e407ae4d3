#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"
#include "features/media/data/mpv_guard.h"
#include "features/media/data/mpv_video_poster_maker.h"
#include "generated_media.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

QImage decoded(const QByteArray& bytes) {
  QImage image;
  image.loadFromData(bytes);
  return image;
}

bool isJpeg(const QByteArray& bytes) { return bytes.startsWith("\xff\xd8\xff"); }

// A JPEG of noise (which compresses badly) of the given size.
QByteArray noisyJpeg(QSize size, int quality) {
  QImage image(size, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = 0xff000000u | (random.generate() & 0xffffffu);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

// An engine operation that never answers.
QCoro::Task<> neverAnswers() {
  ValueStream<bool> never{false};
  QCoro::Task<bool> waiting = firstWhere(never.watch(), [](bool done) { return done; });
  co_await std::move(waiting);
}

// A poster maker whose first frame is given.
MpvVideoPosterMaker withFrame(std::optional<QByteArray> frame) {
  MpvVideoPosterMaker::Settings settings;
  settings.firstFrame = [frame](QString, milliseconds) -> QCoro::Task<std::optional<QByteArray>> { co_return frame; };
  return MpvVideoPosterMaker(settings);
}

class PosterMakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MpvGuard::resetForTesting();
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override { MpvGuard::resetForTesting(); }
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir_;
};

TEST_F(PosterMakerTest, TheFirstFrameOfAVideoIsItsPoster) {
  const QString video = makeTestVideo(path("clip.mp4"), QStringLiteral("1280x720"), 0.5);
  // A busy two-core machine may start the engine slower than the app's limits
  // allow, and then rightly gets a plain poster: this checks which frame a
  // poster shows, not how soon.
  MpvVideoPosterMaker::Settings unhurried;
  unhurried.stepLimit = 60s;
  unhurried.overallLimit = 60s;
  MpvVideoPosterMaker maker(unhurried);
  const std::optional<QByteArray> poster = resultOf(maker.posterOf(video, 720, 1280), 90s);
  ASSERT_TRUE(poster.has_value());
  ASSERT_TRUE(isJpeg(*poster));
  EXPECT_LE(poster->size(), MpvVideoPosterMaker::kPosterBudgetBytes);
  const QImage frame = decoded(*poster);
  EXPECT_EQ(frame.size(), QSize(1280, 720));
  // The test pattern's first frame, not the plain dark picture.
  EXPECT_NE(frame.pixelColor(100, 100), QColor(30, 32, 36));
}

TEST_F(PosterMakerTest, WithoutAFrameThePosterIsPlainInTheVideosProportions) {
  LogCapture logs;
  const QString text = path("notes.mp4");
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("not a video\n").repeated(100));
  }
  MpvVideoPosterMaker maker;
  const std::optional<QByteArray> poster = resultOf(maker.posterOf(text, 1920, 1080), 10s);
  ASSERT_TRUE(poster.has_value());
  const QImage plain = decoded(*poster);
  EXPECT_EQ(plain.size(), QSize(270, 480));
  const QColor colour = plain.pixelColor(135, 240);
  EXPECT_NEAR(colour.red(), 30, 3);
  EXPECT_NEAR(colour.green(), 32, 3);
  EXPECT_NEAR(colour.blue(), 36, 3);
  EXPECT_TRUE(logs.contains(QStringLiteral("talvio.media"), 900, QStringLiteral("no first frame: ")));
}

TEST_F(PosterMakerTest, PlainPostersTakeTheLongerSideTo480) {
  struct Case {
    std::optional<qint64> height;
    std::optional<qint64> width;
    QSize expected;
  };
  for (const Case& c : {Case{1080, 1920, {480, 270}}, Case{1920, 1080, {270, 480}},
                        Case{std::nullopt, std::nullopt, {480, 270}}, Case{1, 1000, {480, 1}},
                        Case{0, -5, {480, 270}}, Case{480, 480, {480, 480}}}) {
    EXPECT_EQ(decoded(plainPoster(c.height, c.width)).size(), c.expected);
  }
}

TEST_F(PosterMakerTest, AFrameOverOneMegabyteIsMadeSmaller) {
  const QByteArray large = noisyJpeg(QSize(1920, 1080), 95);
  ASSERT_GT(large.size(), MpvVideoPosterMaker::kPosterBudgetBytes);
  const std::optional<QByteArray> poster = resultOf(withFrame(large).posterOf(QStringLiteral("/v.mp4"), 1080, 1920));
  ASSERT_TRUE(poster.has_value());
  EXPECT_EQ(decoded(*poster).size(), QSize(480, 270));
  EXPECT_LE(poster->size(), MpvVideoPosterMaker::kPosterBudgetBytes);

  // A frame of exactly the budget is taken as it is; one byte more is not.
  QByteArray exact = noisyJpeg(QSize(320, 180), 90);
  exact.append(QByteArray(MpvVideoPosterMaker::kPosterBudgetBytes - exact.size(), '\0'));  // after the end marker
  EXPECT_EQ(resultOf(withFrame(exact).posterOf(QStringLiteral("/v.mp4"), 180, 320)), exact);
  const std::optional<QByteArray> over =
      resultOf(withFrame(exact + QByteArray(1, '\0')).posterOf(QStringLiteral("/v.mp4"), 180, 320));
  ASSERT_TRUE(over.has_value());
  EXPECT_NE(*over, exact + QByteArray(1, '\0'));
  EXPECT_EQ(decoded(*over).size(), QSize(320, 180));  // already under 480: re-encoded, not scaled

  // A frame that cannot be decoded falls back to the plain poster.
  const QByteArray garbage(MpvVideoPosterMaker::kPosterBudgetBytes + 1, 'x');
  EXPECT_EQ(decoded(*resultOf(withFrame(garbage).posterOf(QStringLiteral("/v.mp4"), 1080, 1920))).size(),
            QSize(480, 270));
}

TEST_F(PosterMakerTest, AStuckEngineGivesPlainPostersAtOnce) {
  const QString video = makeTestVideo(path("clip.mp4"), QStringLiteral("320x240"), 0.3);
  {
    // The engine is marked stuck by the first command that times out.
    auto job = []() -> QCoro::Task<int> {
      QCoro::Task<> hanging = MpvGuard::command(neverAnswers(), 1ms);
      co_await std::move(hanging);
      co_return 1;
    };
    try {
      resultOf(MpvGuard::run<int>(job, 4s));
    } catch (const MpvTimeout&) {
    }
  }
  ASSERT_TRUE(MpvGuard::isStuck());
  MpvVideoPosterMaker maker;
  const std::optional<QByteArray> poster = resultOf(maker.posterOf(video, 240, 320));
  ASSERT_TRUE(poster.has_value());
  EXPECT_EQ(decoded(*poster).size(), QSize(480, 360));
}

}  // namespace
}  // namespace talvio
