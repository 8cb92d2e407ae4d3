/*
 * Turns a video file into a small JPEG poster. posterOf races framePoster against the overall
 * limit; framePoster asks the configured source for a first frame and sends it through
 * smallerPoster only when it is over the byte budget. The default source is mpvFirstFrame, which
 * runs firstFrameJob under MpvGuard with a player of its own. Failures along the way are logged
 * and become an empty result, and posterOf answers an empty result with plainPoster. JPEG encoding
 * of frames happens on worker threads, while the plain poster is encoded where posterOf runs.
 */
#include "features/media/data/mpv_video_poster_maker.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_player.h"
#include "core/utils/wait_at_most.h"
#include "features/media/data/mpv_guard.h"
#include "features/media/data/mpv_job.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace talvio {

namespace {

const QString kPosterLog = QStringLiteral("talvio.media");
constexpr int kPosterLongSide = 480;
constexpr int kPosterQuality = 70;
// The engine's own screenshot quality.
constexpr int kFrameQuality = 90;
// Upper bound for either side, applied to raw frames and to encoded ones before a pixel is
// touched. Within it a side fits an int and a row of pixels is at most 65536 bytes.
constexpr int kFrameMaxSide = 16384;

class PosterEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The writer fills `bytes` through the buffer. A failed write throws PosterEncodingError, which
// smallerPoster turns into nothing, while plainPoster and frameAsJpeg let it pass to their
// callers.
QByteArray encodePosterJpeg(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(quality);
  if (!writer.write(image)) throw PosterEncodingError("a poster could not be encoded");
  return bytes;
}

// The engine's raw frame ("bgr0": blue, green, red, padding) as JPEG.
QByteArray frameAsJpeg(const QVariantMap& frame) {
  const qint64 width = frame.value(QStringLiteral("w")).toLongLong();
  const qint64 height = frame.value(QStringLiteral("h")).toLongLong();
  const qint64 stride = frame.value(QStringLiteral("stride")).toLongLong();
  const QByteArray data = frame.value(QStringLiteral("data")).toByteArray();
  // These checks make the copy below stay inside `data`: the last row ends at stride * (height -
  // 1) + width * 4, which is at most stride * height. A 1920x1080 frame with a stride of 7680
  // needs 8294400 bytes. A missing key reads as 0 or as empty and is turned away here too.
  if (frame.value(QStringLiteral("format")).toString() != QLatin1String("bgr0") || width < 1 || height < 1 ||
      width > kFrameMaxSide || height > kFrameMaxSide || stride < width * 4 || data.size() < stride * height) {
    return {};
  }
  // On a little-endian machine Format_RGB32 lies in memory as blue, green, red and an unused byte,
  // so rows can be copied without converting pixels. They are copied one at a time because the
  // engine's stride may be longer than width * 4.
  QImage image(int(width), int(height), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(image.scanLine(y), data.constData() + stride * y, static_cast<std::size_t>(width * 4));
  }
  return encodePosterJpeg(image, kFrameQuality);
}

// The guarded job: a muted, paused player shows the first frame, which the
// engine hands over raw.
QCoro::Task<std::optional<QByteArray>> firstFrameJob(QString path, std::chrono::milliseconds stepTimeout,
                                                     Clock& clock) {
  // Declared outside the try so that the player can be handed over for disposal after success and
  // failure alike.
  std::unique_ptr<MpvPlayer> player;
  std::optional<QByteArray> bytes;
  try {
    player = newMpvPlayer(MpvGuard::jobConfiguration());
    MpvPlayer& engine = *player;
    bool shown = false;
    // Connected before the property is observed and the file is opened, so that an early report is
    // not missed. The last value counts: a later false takes `shown` back.
    QObject::connect(&engine, &MpvPlayer::propertyChanged, &engine, [&shown](const QString& name, const QVariant& value) {
      if (name == QLatin1String("vo-configured")) shown = value.toBool();
    });
    engine.observeProperty(QStringLiteral("vo-configured"));
    QCoro::Task<> opening = openForMpvJob(engine, path, stepTimeout, clock);
    co_await std::move(opening);

    // A plain limit: a file without pictures is no sign of a stuck engine.
    QCoro::Task<bool> showing = untilMpvJobReady(engine, [&shown] { return shown; }, stepTimeout, clock);
    // Thrown only to reach the handler below, which gives a late picture and a late engine command
    // the same log line.
    if (!co_await std::move(showing)) throw MpvTimeout();

    QCoro::Task<QVariant> taking = MpvGuard::command(
        engine.mpvCommandAsync({QStringLiteral("screenshot-raw"), QStringLiteral("video")}), stepTimeout, clock);
    const QVariantMap frame = (co_await std::move(taking)).toMap();
    // Copying and encoding a full frame is heavy, so a worker does it on its own copy of the map;
    // an exception there comes back through the co_await.
    QFuture<QByteArray> encoding = QtConcurrent::run([frame] { return frameAsJpeg(frame); });
    QByteArray encoded = co_await encoding;
    // Empty bytes mean that frameAsJpeg turned the frame down, so the result stays unset.
    if (!encoded.isEmpty()) bytes = std::move(encoded);
  } catch (const MpvTimeout&) {
    developerLog(kPosterLog, LogLevel::warning, QStringLiteral("the first frame did not come in time"));
  } catch (...) {
    developerLog(kPosterLog, LogLevel::warning,
                 QStringLiteral("no first frame: ") + errorTypeName(std::current_exception()));
  }
  // Reached on every path; `player` is null here when its creation threw.
  MpvGuard::disposeInBackground(std::move(player), stepTimeout, clock);
  co_return bytes;
}

// An unset or empty frame gives nothing, one of up to 1048576 bytes passes through untouched, and
// a single byte more sends it to a worker for shrinking.
QCoro::Task<std::optional<QByteArray>> framePoster(QString path, MpvVideoPosterMaker::Settings settings) {
  QCoro::Task<std::optional<QByteArray>> grabbing = settings.firstFrame(std::move(path), settings.stepLimit);
  std::optional<QByteArray> frame = co_await std::move(grabbing);
  if (!frame || frame->isEmpty()) co_return std::nullopt;
  if (frame->size() <= MpvVideoPosterMaker::kPosterBudgetBytes) co_return frame;
  QFuture<std::optional<QByteArray>> shrinking = QtConcurrent::run([bytes = std::move(*frame)] { return smallerPoster(bytes); });
  co_return co_await shrinking;
}

// At least 1, since a very long picture would otherwise lose its short side: 10000x5 scaled by
// 0.048 gives 0.24, which rounds to 0.
int roundPosterSide(double value) { return std::max(1, static_cast<int>(std::lround(value))); }

}  // namespace

std::optional<QByteArray> smallerPoster(const QByteArray& frame) {
  QBuffer buffer;
  buffer.setData(frame);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The bytes carry no file name, so the content has to tell the format.
  reader.setDecideFormatFromContent(true);
  // The size comes from the image header, so an oversized picture is turned away before its pixels
  // are decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > kFrameMaxSide || size.height() > kFrameMaxSide) {
    return std::nullopt;
  }
  const int longer = std::max(size.width(), size.height());
  // Smaller pictures are not enlarged, only encoded again at the lower quality. 1920x1080 has a
  // factor of 0.25 and becomes 480x270; 1080x1920 becomes 270x480.
  if (longer > kPosterLongSide) {
    const double factor = double(kPosterLongSide) / longer;
    // Decoded at the poster's size: a JPEG is then read at a fraction of its pixels.
    reader.setScaledSize(size.width() >= size.height()
                             ? QSize(kPosterLongSide, roundPosterSide(size.height() * factor))
                             : QSize(roundPosterSide(size.width() * factor), kPosterLongSide));
  }
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  try {
    bytes = encodePosterJpeg(image, kPosterQuality);
  } catch (const PosterEncodingError&) {
    return std::nullopt;
  }
  if (bytes.size() > MpvVideoPosterMaker::kPosterBudgetBytes) return std::nullopt;
  return bytes;
}

QByteArray plainPoster(std::optional<qint64> height, std::optional<qint64> width) {
  // A missing side, or one below 1, is replaced on its own. With neither side known, 16:9 gives a
  // factor of 30 and a 480x270 image.
  const double w = width && *width >= 1 ? double(*width) : 16.0;
  const double h = height && *height >= 1 ? double(*height) : 9.0;
  const double factor = kPosterLongSide / std::max(w, h);
  QImage image(roundPosterSide(w * factor), roundPosterSide(h * factor), QImage::Format_RGB32);
  image.fill(QColor(30, 32, 36));
  return encodePosterJpeg(image, kPosterQuality);
}

QCoro::Task<std::optional<QByteArray>> mpvFirstFrame(QString path, std::chrono::milliseconds stepTimeout,
                                                     Clock& clock) {
  try {
    // The job owns its copy of the path but only refers to the clock, which must therefore outlive
    // it.
    auto job = [path, stepTimeout, &clock] { return firstFrameJob(path, stepTimeout, clock); };
    QCoro::Task<std::optional<std::optional<QByteArray>>> guarded =
        MpvGuard::run<std::optional<QByteArray>>(job, stepTimeout, clock);
    const std::optional<std::optional<QByteArray>> value = co_await std::move(guarded);
    // The outer optional is empty when the guard gave no result, the inner one when the job found
    // no frame; callers see both as nothing.
    co_return value ? *value : std::nullopt;
  } catch (...) {
    developerLog(kPosterLog, LogLevel::warning,
                 QStringLiteral("no first frame: ") + errorTypeName(std::current_exception()));
    co_return std::nullopt;
  }
}

MpvVideoPosterMaker::MpvVideoPosterMaker() : MpvVideoPosterMaker(Settings{}) {}

MpvVideoPosterMaker::MpvVideoPosterMaker(Settings settings, Clock& clock)
    : settings_(std::move(settings)), clock_(&clock) {
  if (!settings_.firstFrame) {
    // The pointer is captured instead of `this` because the settings are copied into jobs that may
    // outlive the maker.
    Clock* frameClock = clock_;
    settings_.firstFrame = [frameClock](QString path, std::chrono::milliseconds stepTimeout) {
      return mpvFirstFrame(std::move(path), stepTimeout, *frameClock);
    };
  }
}

QCoro::Task<std::optional<QByteArray>> MpvVideoPosterMaker::posterOf(QString path, std::optional<qint64> height,
                                                                     std::optional<qint64> width) {
  // Copied: the frame job may outlive this maker once the overall limit has passed.
  const Settings settings = settings_;
  Clock& clock = *clock_;
  std::optional<QByteArray> frame;
  try {
    // The lambda captures nothing and takes its inputs as parameters: those are kept in the
    // coroutine's own frame, whereas captures would go with the lambda object when posterOf
    // returns, possibly before the job ends.
    auto guarded = [](QString path, Settings settings) -> QCoro::Task<std::optional<QByteArray>> {
      // A late failure, after the limit, must not reach the uncaught-error handler.
      try {
        QCoro::Task<std::optional<QByteArray>> task = framePoster(std::move(path), std::move(settings));
        co_return co_await std::move(task);
      } catch (...) {
        developerLog(kPosterLog, LogLevel::warning,
                     QStringLiteral("no first frame: ") + errorTypeName(std::current_exception()));
        co_return std::nullopt;
      }
    };
    QCoro::Task<std::optional<std::optional<QByteArray>>> racing =
        valueWithin(guarded(std::move(path), settings), settings.overallLimit, clock);
    // An empty outer value means the limit passed first. An empty inner one means the job ended
    // without a frame, which has been logged where it failed.
    const std::optional<std::optional<QByteArray>> value = co_await std::move(racing);
    if (value) {
      frame = *value;
    } else {
      developerLog(kPosterLog, LogLevel::warning, QStringLiteral("no first frame within the time allowed"));
    }
  } catch (...) {
    developerLog(kPosterLog, LogLevel::warning,
                 QStringLiteral("no first frame: ") + errorTypeName(std::current_exception()));
  }
  if (frame) co_return frame;
  try {
    co_return plainPoster(height, width);
  } catch (...) {
    developerLog(kPosterLog, LogLevel::warning,
                 QStringLiteral("no plain poster could be made: ") + errorTypeName(std::current_exception()));
    co_return std::nullopt;
  }
}

}  // namespace talvio
