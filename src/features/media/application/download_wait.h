#pragma once

#include "core/domain/app_failure.h"
#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/media/domain/media_transfer.h"

#include <QByteArray>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace talvio {

// One download awaited for how it ended: its bytes (empty for a download into
// a file) or why it failed; its progress is ignored. Shared, so that whoever
// started it can stop it while it runs.
class DownloadWait final : public std::enable_shared_from_this<DownloadWait> {
 public:
  static std::shared_ptr<DownloadWait> create() { return std::shared_ptr<DownloadWait>(new DownloadWait); }

  // Listens to `download` until it ends; the outcome, also when cancelled first.
  QCoro::Task<Result<QByteArray>> outcome(Stream<DownloadProgress> download);
  // Stops the download; the wait ends with `why`.
  void cancel(AppFailure why);

 private:
  DownloadWait() = default;
  void finish(Result<QByteArray> value);

  Subscription subscription_;
  std::optional<Result<QByteArray>> result_;
  StreamController<bool> done_;
};

}  // namespace talvio
