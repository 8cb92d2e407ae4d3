#pragma once

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace talvio {

// How long and how large a video is, each part when known; width and height
// are in the display orientation.
struct VideoInfo {
  std::optional<std::chrono::microseconds> duration;
  std::optional<qint64> width;
  std::optional<qint64> height;

  bool operator==(const VideoInfo&) const = default;
};

// Tells how long and how large a video file is. Never fails: nothing when the
// file cannot be read as a video (the sender then sends it as a file).
class VideoProbe {
 public:
  virtual ~VideoProbe() = default;
  virtual QCoro::Task<std::optional<VideoInfo>> probe(QString path) = 0;
};

}  // namespace talvio
