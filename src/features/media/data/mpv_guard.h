#pragma once

#include "core/utils/clock.h"
#include "core/utils/media/mpv_configuration.h"
#include "core/utils/wait_at_most.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace talvio {

class MpvPlayer;

// An engine command that did not answer within its time limit.
class MpvTimeout : public std::runtime_error {
 public:
  MpvTimeout() : std::runtime_error("the media engine did not answer in time") {}
};

// Runs the short background jobs that need a media player (probing a video,
// grabbing its first frame) one at a time, and bounds every engine command by
// a time limit. The first command that times out marks the engine stuck for
// the rest of the process: from then on jobs are refused at once and every
// caller takes its fallback. Players outside the guard (viewers, voice,
// ringtone) are not affected. UI thread only.
class MpvGuard {
 public:
  MpvGuard() = delete;

  // The job's value; nothing when the engine is stuck, or when the job before
  // this one was still running after `limit`. Jobs start in call order and
  // never overlap. A failure of the job reaches the caller.
  template <typename T, typename Job>
  static QCoro::Task<std::optional<T>> run(Job job, std::chrono::milliseconds limit, Clock& clock = Clock::current()) {
    QCoro::Task<std::shared_ptr<Turn>> waiting = acquire(limit, clock);
    const std::shared_ptr<Turn> turn = co_await std::move(waiting);
    if (!turn) co_return std::nullopt;
    std::optional<T> value;
    std::exception_ptr failure;
    try {
      QCoro::Task<T> task = job();
      value.emplace(co_await std::move(task));
    } catch (...) {
      failure = std::current_exception();
    }
    release(turn);
    if (failure) std::rethrow_exception(failure);
    co_return value;
  }

  // The operation's result, or its failure; throws MpvTimeout (and marks the
  // engine stuck) when `limit` passes first. A late answer or failure is dropped.
  template <typename T>
  static QCoro::Task<T> command(QCoro::Task<T> operation, std::chrono::milliseconds limit,
                                Clock& clock = Clock::current()) {
    auto outcome = std::make_shared<Outcome<T>>();
    QCoro::Task<> kept = keep(std::move(operation), outcome);
    QCoro::Task<bool> racing = waitAtMost(std::move(kept), limit, clock);
    const bool inTime = co_await std::move(racing);
    if (!inTime) {
      markStuck();
      throw MpvTimeout();
    }
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
  }

  // Ends the player on a worker thread without waiting for it; logs when that
  // fails or takes longer than `limit`.
  static void disposeInBackground(std::unique_ptr<MpvPlayer> player, std::chrono::milliseconds limit,
                                  Clock& clock = Clock::current());

  // The configuration of guarded players: no audio or subtitle track, no
  // audio output, no files opened beside the video or named inside it, and
  // only the protocols a video needs (local files; https for streams).
  static MpvConfiguration jobConfiguration();

  static bool isStuck();
  // Tests only: forgets that the engine was stuck and any job in flight.
  static void resetForTesting();

  class Turn;

 private:
  template <typename T>
  struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr failure;
  };

  template <typename T>
  static QCoro::Task<> keep(QCoro::Task<T> operation, std::shared_ptr<Outcome<T>> outcome) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(operation);
      } else {
        outcome->value.emplace(co_await std::move(operation));
      }
    } catch (...) {
      outcome->failure = std::current_exception();
    }
  }

  // This job's turn once the one before it ended, or null when refused.
  static QCoro::Task<std::shared_ptr<Turn>> acquire(std::chrono::milliseconds limit, Clock& clock);
  static void release(const std::shared_ptr<Turn>& turn);
  static void markStuck();
};

}  // namespace talvio
