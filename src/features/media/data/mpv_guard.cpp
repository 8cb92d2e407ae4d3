/*
 * Lets jobs through one by one with a chain of turns: acquire() makes a new turn the tail and
 * waits for the turn before it, and release() completes a turn so that the next can go on. The
 * tail and the stuck flag are one state for the whole process, held without a lock. A job that
 * gives up leaves its turn in the chain, and followTurn() completes it later. Players are disposed
 * outside this chain, with failures and timeouts only logged.
 */
#include "features/media/data/mpv_guard.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/media/mpv_player.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"

#include <QCoroFuture>

namespace talvio {

namespace {
const QString kMpvGuardLog = QStringLiteral("talvio.media");
// Square brackets quote the list for the engine. https rides on tls and tcp,
// which the engine checks against the same list.
constexpr auto kMpvGuardProtocols = "protocol_whitelist=[file,https,tls,tcp]";
}  // namespace

// The completion signal of one job.
class MpvGuard::Turn {
 public:
  void complete() { done_.set(true); }
  QCoro::Task<> completed() {
    try {
      QCoro::Task<bool> waiting = firstWhere(done_.watch(), [](bool done) { return done; });
      co_await std::move(waiting);
    } catch (const StreamEndedError&) {
      // The signal went away with nothing left waiting on it.
    }
  }

 private:
  ValueStream<bool> done_{false};
};

namespace {

struct MpvGuardState {
  bool stuck = false;
  // The turn handed out last, which the next job waits for; null when no job is running or queued.
  std::shared_ptr<MpvGuard::Turn> tail;
};

MpvGuardState& mpvGuardState() {
  static MpvGuardState state;
  return state;
}

// Completes `mine` once `previous` has: a job that gave up waiting still
// holds back the jobs behind it until the one before it has ended.
QCoro::Task<> followTurn(std::shared_ptr<MpvGuard::Turn> previous, std::shared_ptr<MpvGuard::Turn> mine) {
  QCoro::Task<> waiting = previous->completed();
  co_await std::move(waiting);
  mine->complete();
  // Cleared only while no newer job has queued behind; otherwise that job's turn would be lost
  // from the chain and the next job could overlap it.
  if (mpvGuardState().tail == mine) mpvGuardState().tail.reset();
}

QCoro::Task<> disposeWithin(QFuture<void> disposal, std::chrono::milliseconds limit, Clock& clock) {
  // The future is a parameter, not a capture, so the coroutine's own frame holds it.
  auto finished = [](QFuture<void> future) -> QCoro::Task<> { co_await qCoro(future).waitForFinished(); };
  try {
    QCoro::Task<bool> racing = waitAtMost(finished(std::move(disposal)), limit, clock);
    // Thrown inside the try so that a timeout is logged in the same way as a failed disposal.
    if (!co_await std::move(racing)) throw MpvTimeout();
  } catch (...) {
    developerLog(kMpvGuardLog, LogLevel::warning,
                 QStringLiteral("a player was not disposed: ") + errorTypeName(std::current_exception()));
  }
}

}  // namespace

QCoro::Task<std::shared_ptr<MpvGuard::Turn>> MpvGuard::acquire(std::chrono::milliseconds limit, Clock& clock) {
  MpvGuardState& state = mpvGuardState();
  if (state.stuck) co_return std::shared_ptr<Turn>();
  // Takes its place in the queue before the first suspension, which is what keeps jobs in call
  // order.
  std::shared_ptr<Turn> previous = std::exchange(state.tail, std::make_shared<Turn>());
  std::shared_ptr<Turn> mine = state.tail;
  if (previous) {
    bool inTime = false;
    try {
      QCoro::Task<bool> racing = waitAtMost(previous->completed(), limit, clock);
      inTime = co_await std::move(racing);
    } catch (...) {
      spawn(followTurn(previous, mine));
      throw;
    }
    // The flag is read again because the job before may have marked the engine stuck during the
    // wait. Example: A runs, B gives up at its limit, C waits for B's turn; followTurn() completes
    // that turn only when A ends, so C cannot overlap A.
    if (!inTime || mpvGuardState().stuck) {
      spawn(followTurn(previous, mine));
      co_return std::shared_ptr<Turn>();
    }
  }
  co_return mine;
}

void MpvGuard::release(const std::shared_ptr<Turn>& turn) {
  turn->complete();
  if (mpvGuardState().tail == turn) mpvGuardState().tail.reset();
}

void MpvGuard::markStuck() { mpvGuardState().stuck = true; }

bool MpvGuard::isStuck() { return mpvGuardState().stuck; }

void MpvGuard::resetForTesting() {
  MpvGuardState& state = mpvGuardState();
  state.stuck = false;
  if (state.tail) state.tail->complete();
  state.tail.reset();
}

void MpvGuard::disposeInBackground(std::unique_ptr<MpvPlayer> player, std::chrono::milliseconds limit, Clock& clock) {
  if (!player) return;
  QFuture<void> disposal;
  try {
    disposal = MpvPlayer::disposeInBackground(std::move(player));
  } catch (...) {
    developerLog(kMpvGuardLog, LogLevel::warning,
                 QStringLiteral("a player was not disposed: ") + errorTypeName(std::current_exception()));
    // No disposal was started, so there is nothing to wait for.
    return;
  }
  spawn(disposeWithin(std::move(disposal), limit, clock));
}

MpvConfiguration MpvGuard::jobConfiguration() {
  const QString protocols = QString::fromLatin1(kMpvGuardProtocols);
  return MpvConfiguration::defaults()
      .withAudioOutput(QStringLiteral("null"))
      .withOption(QStringLiteral("aid"), QStringLiteral("no"))
      .withOption(QStringLiteral("sid"), QStringLiteral("no"))
      .withOption(QStringLiteral("demuxer-lavf-o"), protocols)
      .withOption(QStringLiteral("stream-lavf-o"), protocols)
      // A playlist or reference file would make the engine open what it names.
      .withOption(QStringLiteral("access-references"), QStringLiteral("no"))
      .withOption(QStringLiteral("ordered-chapters"), QStringLiteral("no"))
      .withOption(QStringLiteral("sub-auto"), QStringLiteral("no"))
      .withOption(QStringLiteral("audio-file-auto"), QStringLiteral("no"))
      .withOption(QStringLiteral("cover-art-auto"), QStringLiteral("no"));
}

}  // namespace talvio
