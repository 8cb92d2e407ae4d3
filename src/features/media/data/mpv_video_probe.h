#pragma once

#include "core/utils/clock.h"
#include "features/media/domain/video_probe.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace talvio {

// Duration and size of a video from a guarded, muted, paused player
// (MpvGuard): nothing when the engine is stuck or busy past `stepTimeout`,
// when the file cannot be opened or when a step takes longer than
// `stepTimeout`. Never fails.
QCoro::Task<std::optional<VideoInfo>> mpvVideoInfo(QString path, std::chrono::milliseconds stepTimeout,
                                                   Clock& clock = Clock::current());

// Reads the file header first (readMp4Header) and asks a player only when the
// header gives no size, all within the overall limit. Nothing means that the
// video could not be read: the sender sends it as a file.
class MpvVideoProbe final : public VideoProbe {
 public:
  using HeaderReader = std::function<std::optional<VideoInfo>(const QString& path)>;
  using PlayerReader =
      std::function<QCoro::Task<std::optional<VideoInfo>>(QString path, std::chrono::milliseconds stepTimeout)>;

  struct Settings {
    std::chrono::milliseconds stepLimit{4000};
    std::chrono::milliseconds overallLimit{5000};
    // readMp4Header and mpvVideoInfo when empty.
    HeaderReader headerReader;
    PlayerReader playerReader;
  };

  MpvVideoProbe();
  explicit MpvVideoProbe(Settings settings, Clock& clock = Clock::current());

  QCoro::Task<std::optional<VideoInfo>> probe(QString path) override;

 private:
  Settings settings_;
  Clock* clock_;
};

}  // namespace talvio
