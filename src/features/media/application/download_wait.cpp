/*
 * Turns a progress stream into one awaited result. The event, error and close handlers and
 * cancel() all end in finish(), which stores the outcome and signals done_; the suspended
 * coroutine then wakes, drops the subscription and returns what was stored.
 */
#include "features/media/application/download_wait.h"

#include "core/utils/reactive/stream_await.h"

namespace talvio {

QCoro::Task<Result<QByteArray>> DownloadWait::outcome(Stream<DownloadProgress> download) {
  // Keeps the object alive while suspended, even when the caller kept no pointer; the handlers
  // hold weak ones.
  const std::shared_ptr<DownloadWait> self = shared_from_this();
  if (!result_) {
    std::weak_ptr<DownloadWait> weak = self;
    subscription_ = download.listen(
        [weak](const DownloadProgress& event) {
          auto wait = weak.lock();
          if (!wait) return;
          if (const auto* done = std::get_if<DownloadDone>(&event)) {
            wait->finish(Ok{done->bytes});
          } else if (const auto* failed = std::get_if<DownloadFailed>(&event)) {
            wait->finish(Err{failed->failure});
          }
        },
        [weak](std::exception_ptr) {
          if (auto wait = weak.lock()) wait->finish(Err{AppFailure::unknown()});
        },
        [weak] {
          if (auto wait = weak.lock()) wait->finish(Err{AppFailure::unknown()});
        });
  }
  // A result may already be there, from an earlier cancel() or a stream that ended while listen()
  // ran.
  if (!result_) {
    auto waiting = firstOf(done_.stream());
    co_await std::move(waiting);
  }
  subscription_.cancel();
  co_return *result_;
}

void DownloadWait::cancel(AppFailure why) {
  subscription_.cancel();
  finish(Err{std::move(why)});
}

// The first outcome wins: a close after a done event, or a late cancel(), changes nothing.
void DownloadWait::finish(Result<QByteArray> value) {
  if (result_) return;
  result_ = std::move(value);
  done_.add(true);
}

}  // namespace talvio
