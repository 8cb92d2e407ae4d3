/*
 * Opens a video in a player and waits until the caller's condition holds. Player signals are
 * turned into a counter, and each new count makes the wait check the condition again, until it
 * holds, the file fails or the limit passes.
 */
#include "features/media/data/mpv_job.h"

#include "core/utils/media/mpv_player.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"
#include "core/utils/wait_at_most.h"
#include "features/media/data/mpv_guard.h"

#include <QFileInfo>

#include <mpv/client.h>

#include <memory>

namespace talvio {

namespace {

struct MpvJobReports {
  // Counts the player's reports; each one is a moment to check again.
  ValueStream<int> reports{0};
  // Must be set before bump(), whose report is what makes the wait look at it.
  bool failed = false;
  void bump() { reports.set(reports.value() + 1); }
};

}  // namespace

// Volume and pause are set before loading, so the file never starts out loud or playing. The limit
// applies to each command: with 5 s, the three may take almost 15 s together.
QCoro::Task<> openForMpvJob(MpvPlayer& player, QString path, std::chrono::milliseconds stepTimeout, Clock& clock) {
  QCoro::Task<> muting = MpvGuard::command(player.setMpvPropertyAsync(QStringLiteral("volume"), 0.0), stepTimeout, clock);
  co_await std::move(muting);
  QCoro::Task<> pausing = MpvGuard::command(player.setMpvPropertyAsync(QStringLiteral("pause"), true), stepTimeout, clock);
  co_await std::move(pausing);
  // An absolute path: a relative one could read as one of the engine's own protocols.
  const QString file = QFileInfo(path).absoluteFilePath();
  QCoro::Task<QVariant> opening = MpvGuard::command(
      player.mpvCommandAsync({QStringLiteral("loadfile"), file, QStringLiteral("replace")}), stepTimeout, clock);
  // The engine answers once it has accepted the command, not once the file is loaded;
  // untilMpvJobReady() waits for that.
  co_await std::move(opening);
}

QCoro::Task<bool> untilMpvJobReady(MpvPlayer& player, std::function<bool()> ready, std::chrono::milliseconds limit,
                                   Clock& clock) {
  auto state = std::make_shared<MpvJobReports>();
  // Ends the connections when this coroutine's frame goes, so no later signal reaches them.
  QObject context;
  const auto bump = [state] { state->bump(); };
  QObject::connect(&player, &MpvPlayer::fileLoaded, &context, bump);
  QObject::connect(&player, &MpvPlayer::durationChanged, &context, bump);
  QObject::connect(&player, &MpvPlayer::videoSizeChanged, &context, bump);
  QObject::connect(&player, &MpvPlayer::propertyChanged, &context, bump);
  QObject::connect(&player, &MpvPlayer::endFile, &context, [state](MpvPlayer::EndFileReason reason) {
    if (reason == MpvPlayer::EndFileReason::error) state->failed = true;
    state->bump();
  });
  // Takes its state and condition as parameters, so it holds its own copies if it outlasts the
  // wait.
  auto waiting = [](std::shared_ptr<MpvJobReports> state, std::function<bool()> ready) -> QCoro::Task<> {
    try {
      QCoro::Task<int> first =
          firstWhere(state->reports.watch(), [&state, &ready](int) { return state->failed || ready(); });
      co_await std::move(first);
    } catch (const StreamEndedError&) {
      // Given up: the wait below has already answered.
    }
  };
  QCoro::Task<bool> racing = waitAtMost(waiting(state, ready), limit, clock);
  const bool inTime = co_await std::move(racing);
  // Whatever still waits ends with the stream.
  state->reports.close();
  // A failure also ends the wait in time, so it is checked before the result could pass for
  // readiness.
  if (state->failed) throw MpvError(MPV_ERROR_LOADING_FAILED, QStringLiteral("opening the video"));
  co_return inTime;
}

}  // namespace talvio
