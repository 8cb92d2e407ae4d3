#pragma once

#include "core/utils/clock.h"
#include "features/media/domain/video_poster_maker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace talvio {

// A video's first frame as JPEG bytes, grabbed by a guarded, muted player
// (MpvGuard); nothing when the engine is stuck or busy past `stepTimeout`, or
// when no frame came in time. Never fails.
QCoro::Task<std::optional<QByteArray>> mpvFirstFrame(QString path, std::chrono::milliseconds stepTimeout,
                                                     Clock& clock = Clock::current());

// A frame over the poster budget, decoded, its longer side scaled to 480 and
// encoded as JPEG at quality 70; nothing when it cannot be decoded or stays
// over the budget. Heavy: run it off the UI thread.
std::optional<QByteArray> smallerPoster(const QByteArray& frame);

// A plain dark JPEG (quality 70) of the video's proportions, its longer side
// 480; 16:9 without a size. Throws when it cannot be encoded.
QByteArray plainPoster(std::optional<qint64> height, std::optional<qint64> width);

// The poster of an uploaded video: its first frame, made smaller above 1 MiB,
// or a plain poster when no frame comes within the overall limit.
class MpvVideoPosterMaker final : public VideoPosterMaker {
 public:
  using FirstFrameSource =
      std::function<QCoro::Task<std::optional<QByteArray>>(QString path, std::chrono::milliseconds stepTimeout)>;

  struct Settings {
    std::chrono::milliseconds stepLimit{4000};
    std::chrono::milliseconds overallLimit{5000};
    // mpvFirstFrame when empty.
    FirstFrameSource firstFrame;
  };

  // The largest poster taken as it is; larger frames are made smaller.
  static constexpr qint64 kPosterBudgetBytes = 1'048'576;

  MpvVideoPosterMaker();
  explicit MpvVideoPosterMaker(Settings settings, Clock& clock = Clock::current());

  QCoro::Task<std::optional<QByteArray>> posterOf(QString path, std::optional<qint64> height,
                                                  std::optional<qint64> width) override;

 private:
  Settings settings_;
  Clock* clock_;
};

}  // namespace talvio
