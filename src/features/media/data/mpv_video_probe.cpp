/*
 * Finds a video's duration and size within a time limit. probe races probeSteps against the
 * overall limit; probeSteps tries the header reader and, when that gives no full size, the player
 * reader, then merges the two answers. The default player reader is mpvVideoInfo, which runs
 * videoInfoJob under MpvGuard with a player of its own. Errors in these steps are logged and end
 * as an empty result, so callers need to handle only a missing value.
 */
#include "features/media/data/mpv_video_probe.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_player.h"
#include "core/utils/wait_at_most.h"
#include "features/media/data/mp4_header_reader.h"
#include "features/media/data/mpv_guard.h"
#include "features/media/data/mpv_job.h"

#include <memory>

namespace talvio {

namespace {

const QString kVideoProbeLog = QStringLiteral("talvio.media");

// Call it from inside a catch handler only: it names the exception being handled at that moment.
void logVideoUnreadable() {
  developerLog(kVideoProbeLog, LogLevel::warning,
               QStringLiteral("video unreadable: ") + errorTypeName(std::current_exception()));
}

// The guarded job: a player reports the file's duration and size.
QCoro::Task<std::optional<VideoInfo>> videoInfoJob(QString path, std::chrono::milliseconds stepTimeout, Clock& clock) {
  std::unique_ptr<MpvPlayer> player;
  std::optional<VideoInfo> info;
  try {
    player = newMpvPlayer(MpvGuard::jobConfiguration());
    MpvPlayer& engine = *player;
    QCoro::Task<> opening = openForMpvJob(engine, path, stepTimeout, clock);
    co_await std::move(opening);

    // A duration above zero is the sign that the file has been read; without one in time the job
    // ends with no result at all.
    QCoro::Task<bool> lasting =
        untilMpvJobReady(engine, [&engine] { return engine.duration().count() > 0; }, stepTimeout, clock);
    if (!co_await std::move(lasting)) throw MpvTimeout();

    if (engine.videoSize().isEmpty()) {
      // The size follows the duration closely; a video without one has none.
      QCoro::Task<bool> sized =
          untilMpvJobReady(engine, [&engine] { return !engine.videoSize().isEmpty(); }, std::chrono::seconds(1), clock);
      // The answer is ignored on purpose: a file without a picture size still yields its duration.
      co_await std::move(sized);
    }
    VideoInfo found;
    found.duration = engine.duration();
    if (!engine.videoSize().isEmpty()) {
      found.width = engine.videoSize().width();
      found.height = engine.videoSize().height();
    }
    // Set only once everything has been read, so an exception on the way leaves the result empty
    // instead of half filled.
    info = found;
  } catch (const MpvTimeout&) {
    developerLog(kVideoProbeLog, LogLevel::warning, QStringLiteral("video details did not arrive in time"));
  } catch (...) {
    logVideoUnreadable();
  }
  // Runs after success and failure alike, which is why `player` is declared outside the try.
  MpvGuard::disposeInBackground(std::move(player), stepTimeout, clock);
  co_return info;
}

// Header first; the player only when the header gives no size.
QCoro::Task<std::optional<VideoInfo>> probeSteps(QString path, MpvVideoProbe::Settings settings) {
  try {
    const std::optional<VideoInfo> header = settings.headerReader(path);
    // Both sides are needed to skip the player, but a duration is not: a header with a size and no
    // duration is returned as it is.
    if (header && header->width && header->height) co_return header;
    QCoro::Task<std::optional<VideoInfo>> asking = settings.playerReader(path, settings.stepLimit);
    const std::optional<VideoInfo> player = co_await std::move(asking);
    if (!header) co_return player;
    VideoInfo merged;
    // The header's duration wins and the size comes from the player alone. A header with 12 s and
    // no size, joined with a player's 12.1 s and 1920x1080, gives 12 s and 1920x1080. If the
    // player gives nothing, just the header's duration is left.
    merged.duration = header->duration ? header->duration : (player ? player->duration : std::nullopt);
    if (player) {
      merged.width = player->width;
      merged.height = player->height;
    }
    // An answer with no field set would look like a readable video, so it is returned as nothing.
    if (!merged.duration && !merged.width && !merged.height) co_return std::nullopt;
    co_return merged;
  } catch (...) {
    logVideoUnreadable();
    co_return std::nullopt;
  }
}

}  // namespace

QCoro::Task<std::optional<VideoInfo>> mpvVideoInfo(QString path, std::chrono::milliseconds stepTimeout, Clock& clock) {
  try {
    auto job = [path, stepTimeout, &clock] { return videoInfoJob(path, stepTimeout, clock); };
    QCoro::Task<std::optional<std::optional<VideoInfo>>> guarded =
        MpvGuard::run<std::optional<VideoInfo>>(job, stepTimeout, clock);
    const std::optional<std::optional<VideoInfo>> value = co_await std::move(guarded);
    // No result from the guard and no result from the job look the same to the caller.
    co_return value ? *value : std::nullopt;
  } catch (...) {
    logVideoUnreadable();
    co_return std::nullopt;
  }
}

MpvVideoProbe::MpvVideoProbe() : MpvVideoProbe(Settings{}) {}

MpvVideoProbe::MpvVideoProbe(Settings settings, Clock& clock) : settings_(std::move(settings)), clock_(&clock) {
  if (!settings_.headerReader) {
    settings_.headerReader = [](const QString& path) { return readMp4Header(path); };
  }
  if (!settings_.playerReader) {
    // Captures the clock pointer, not `this`, since copies of the settings may be in use after the
    // probe is gone.
    Clock* probeClock = clock_;
    settings_.playerReader = [probeClock](QString path, std::chrono::milliseconds stepTimeout) {
      return mpvVideoInfo(std::move(path), stepTimeout, *probeClock);
    };
  }
}

QCoro::Task<std::optional<VideoInfo>> MpvVideoProbe::probe(QString path) {
  // Copied: the steps may outlive this probe once the overall limit has passed.
  const Settings settings = settings_;
  Clock& clock = *clock_;
  QCoro::Task<std::optional<VideoInfo>> steps = probeSteps(std::move(path), settings);
  QCoro::Task<std::optional<std::optional<VideoInfo>>> racing = valueWithin(std::move(steps), settings.overallLimit, clock);
  const std::optional<std::optional<VideoInfo>> value = co_await std::move(racing);
  // Only an empty outer value means that the limit passed; an empty inner one is the steps' own
  // answer and is returned below.
  if (!value) {
    developerLog(kVideoProbeLog, LogLevel::warning, QStringLiteral("video details did not arrive within the time allowed"));
    co_return std::nullopt;
  }
  co_return *value;
}

}  // namespace talvio
