#pragma once

#include "features/media/domain/video_probe.h"

#include <QString>

#include <optional>
#include <stdexcept>

class QIODevice;

namespace talvio {

// Learns a video's duration and display size from the box structure of an ISO
// base media file (MP4, MOV, M4V and the like) without a media player: it reads
// a few header fields of "moov" and never media data. Safe on any input:
// a damaged, truncated, hostile or foreign file gives nothing.
//
// Durations are whole milliseconds; width and height come together or not at
// all. Every read stays inside its box, and every duration and size is checked
// before it is used in arithmetic.
std::optional<VideoInfo> readMp4Header(const QString& path);

// The same over an open device that can seek (the fuzz target reads memory).
std::optional<VideoInfo> readMp4Header(QIODevice& device);

// A video file that exists but could not be opened or read.
class Mp4ReadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace talvio
