#include "features/media/data/mp4_header_reader.h"

#include "core/diagnostics/developer_log.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>

namespace talvio {

namespace {

const QString kMp4HeaderLog = QStringLiteral("talvio.media");

// Bounds of the walk on hostile files: boxes per file, and nesting.
constexpr int kMp4MaxBoxes = 4000;
constexpr int kMp4MaxDepth = 9;
constexpr std::int64_t kMp4MaxMilliseconds = 86'400'000;  // 24 hours
constexpr int kMp4MaxSide = 16384;

struct Mp4Box {
  qint64 content = 0;  // first byte after the box header
  qint64 end = 0;      // one past the box's last byte
  QByteArray type;     // four printable bytes
};

struct Mp4Size {
  int width = 0;
  int height = 0;
  bool quarterTurn = false;
};

struct Mp4Track {
  bool video = false;
  std::optional<std::chrono::milliseconds> duration;
  std::optional<Mp4Size> size;  // display size, already turned
};

// Big-endian fields of a block; callers check the block's length first.
quint64 mp4Unsigned(const QByteArray& block, qsizetype at, int width) {
  quint64 value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | static_cast<quint8>(block[at + i]);
  return value;
}

// The four bytes at `at` when each is printable.
std::optional<QByteArray> mp4Type(const QByteArray& block, qsizetype at) {
  if (at < 0 || block.size() < at + 4) return std::nullopt;
  for (qsizetype i = at; i < at + 4; ++i) {
    const auto byte = static_cast<quint8>(block[i]);
    if (byte < 32 || byte > 126) return std::nullopt;
  }
  return block.mid(at, 4);
}

std::optional<Mp4Size> mp4Oriented(const Mp4Size& size) {
  if (size.width < 1 || size.width > kMp4MaxSide || size.height < 1 || size.height > kMp4MaxSide) return std::nullopt;
  if (size.quarterTurn) return Mp4Size{size.height, size.width, false};
  return Mp4Size{size.width, size.height, false};
}

class Mp4Reader {
 public:
  Mp4Reader(QIODevice& device, qint64 length) : device_(device), length_(length) {}

  std::optional<VideoInfo> read() {
    std::optional<Mp4Box> moov;
    children(0, length_, 0, [&](const Mp4Box& box) {
      if (box.type != "moov") return true;
      moov = box;
      return false;
    });
    if (!moov) return std::nullopt;

    std::optional<std::chrono::milliseconds> movieDuration;
    std::optional<Mp4Track> videoTrack;
    children(moov->content, moov->end, 1, [&](const Mp4Box& box) {
      if (box.type == "mvhd") {
        movieDuration = headerDuration(box);
      } else if (box.type == "trak") {
        Mp4Track found = track(box);
        if (found.video && !videoTrack) videoTrack = found;
      }
      return true;
    });

    std::optional<std::chrono::microseconds> duration;
    if (movieDuration && movieDuration->count() != 0) {
      duration = *movieDuration;
    } else if (videoTrack && videoTrack->duration) {
      duration = *videoTrack->duration;
    }
    if (duration && (duration->count() < 1 || *duration > std::chrono::milliseconds(kMp4MaxMilliseconds))) {
      duration.reset();
    }
    const std::optional<Mp4Size> size = videoTrack ? videoTrack->size : std::nullopt;
    if (!duration && !size) return std::nullopt;
    VideoInfo info;
    info.duration = duration;
    if (size) {
      info.width = size->width;
      info.height = size->height;
    }
    return info;
  }

 private:
  // Visits the boxes of [start, end) in file order until `visit` answers false.
  // A damaged box ends this range only; the counter, shared by every range of
  // the file, ends them all once it passes its bound.
  void children(qint64 start, qint64 end, int depth, const std::function<bool(const Mp4Box&)>& visit) {
    if (depth >= kMp4MaxDepth) return;
    while (start <= end - 8) {
      if (++boxes_ > kMp4MaxBoxes) return;
      const QByteArray head = bytes(start, std::min<qint64>(16, end - start));
      if (head.size() < 8) return;
      const std::optional<QByteArray> type = mp4Type(head, 4);
      if (!type) return;
      const quint64 sizeField = mp4Unsigned(head, 0, 4);
      quint64 size = sizeField;
      qint64 header = 8;
      if (sizeField == 1) {
        if (head.size() < 16) return;
        size = mp4Unsigned(head, 8, 8);
        header = 16;
      } else if (sizeField == 0) {
        size = static_cast<quint64>(end - start);
      }
      // Compared unsigned before any addition: a 64-bit size may not fit an offset.
      if (size < static_cast<quint64>(header) || size > static_cast<quint64>(end - start)) return;
      const Mp4Box box{start + header, start + static_cast<qint64>(size), *type};
      if (!visit(box)) return;
      start = box.end;
    }
  }

  // Up to `count` bytes at `offset`, cut short by the end of the file; empty
  // when the count is not positive or the offset lies outside the file.
  QByteArray bytes(qint64 offset, qint64 count) {
    if (count <= 0 || offset < 0 || offset >= length_) return {};
    const qint64 wanted = std::min(count, length_ - offset);
    if (!device_.seek(offset)) throw Mp4ReadFailure("seeking in a video header failed");
    QByteArray block(wanted, Qt::Uninitialized);
    const qint64 got = device_.read(block.data(), wanted);
    if (got < 0) throw Mp4ReadFailure("reading a video header failed");
    block.truncate(got);
    return block;
  }

  // The first `count` bytes of a box's content, never past the box's end.
  QByteArray contentOf(const Mp4Box& box, qint64 count) { return bytes(box.content, std::min(count, box.end - box.content)); }

  // The duration of "mvhd" or "mdhd", in whole milliseconds rounded down.
  std::optional<std::chrono::milliseconds> headerDuration(const Mp4Box& box) {
    const QByteArray block = contentOf(box, 32);
    if (block.isEmpty()) return std::nullopt;
    const bool version1 = static_cast<quint8>(block[0]) == 1;
    const qsizetype needed = version1 ? 32 : 20;
    if (block.size() < needed) return std::nullopt;
    const quint64 timescale = mp4Unsigned(block, version1 ? 20 : 12, 4);
    const quint64 units = version1 ? mp4Unsigned(block, 24, 8) : mp4Unsigned(block, 16, 4);
    // All 32 bits set marks an unknown duration; a set top bit is negative.
    if (timescale == 0 || units == 0xFFFFFFFFull || static_cast<qint64>(units) < 0) return std::nullopt;
    // 128-bit: units × 1000 overflows 64 bits for a hostile version 1 duration.
    const unsigned __int128 milliseconds = static_cast<unsigned __int128>(units) * 1000u / timescale;
    if (milliseconds > static_cast<unsigned __int128>(kMp4MaxMilliseconds)) return std::nullopt;
    return std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds));
  }

  // The size and turn of "tkhd": the integer parts of its 16.16 width and height.
  std::optional<Mp4Size> trackSize(const Mp4Box& box) {
    const QByteArray block = contentOf(box, 96);
    if (block.isEmpty()) return std::nullopt;
    const qsizetype matrix = static_cast<quint8>(block[0]) == 1 ? 52 : 40;
    if (block.size() < matrix + 44) return std::nullopt;
    const auto value = [&](qsizetype at) { return mp4Unsigned(block, matrix + at, 4); };
    Mp4Size size;
    size.width = static_cast<int>(value(36) >> 16);
    size.height = static_cast<int>(value(40) >> 16);
    // a = 0, d = 0, b ≠ 0, c ≠ 0: a quarter turn either way (a half turn or a mirror is not).
    size.quarterTurn = value(0) == 0 && value(16) == 0 && value(4) != 0 && value(12) != 0;
    return size;
  }

  std::optional<QByteArray> handler(const Mp4Box& box) {
    const QByteArray block = contentOf(box, 12);
    if (block.size() < 12) return std::nullopt;
    return mp4Type(block, 8);
  }

  // The width and height of the first visual sample entry of the first
  // "stsd" under "minf/stbl".
  std::optional<Mp4Size> sampleSize(const Mp4Box& minf) {
    std::optional<Mp4Size> size;
    bool found = false;
    children(minf.content, minf.end, 4, [&](const Mp4Box& box) {
      if (box.type != "stbl") return true;
      children(box.content, box.end, 5, [&](const Mp4Box& entry) {
        if (entry.type != "stsd") return true;
        found = true;
        const QByteArray block = contentOf(entry, 44);
        if (block.size() == 44) {
          size = Mp4Size{static_cast<int>(mp4Unsigned(block, 40, 2)), static_cast<int>(mp4Unsigned(block, 42, 2)), false};
        }
        return false;
      });
      return !found;
    });
    return size;
  }

  Mp4Track track(const Mp4Box& trak) {
    Mp4Track track;
    std::optional<Mp4Size> headerSize;
    std::optional<Mp4Size> sample;
    children(trak.content, trak.end, 2, [&](const Mp4Box& box) {
      if (box.type == "tkhd") {
        headerSize = trackSize(box);
      } else if (box.type == "mdia") {
        children(box.content, box.end, 3, [&](const Mp4Box& part) {
          if (part.type == "hdlr") {
            track.video = handler(part) == QByteArray("vide");
          } else if (part.type == "mdhd") {
            track.duration = headerDuration(part);
          } else if (part.type == "minf" && !sample) {
            sample = sampleSize(part);
          }
          return true;
        });
      }
      return true;
    });
    const bool quarterTurn = headerSize && headerSize->quarterTurn;
    std::optional<Mp4Size> chosen;
    if (headerSize && headerSize->width >= 1 && headerSize->height >= 1) {
      chosen = headerSize;
    } else if (sample) {
      chosen = Mp4Size{sample->width, sample->height, quarterTurn};
    }
    if (chosen) track.size = mp4Oriented(*chosen);
    return track;
  }

  QIODevice& device_;
  const qint64 length_;
  int boxes_ = 0;
};

std::optional<VideoInfo> readOpenMp4(QIODevice& device) {
  const qint64 length = device.size();
  if (length < 16) return std::nullopt;
  return Mp4Reader(device, length).read();
}

void logUnreadableMp4() {
  developerLog(kMp4HeaderLog, LogLevel::warning,
               QStringLiteral("video header unreadable: ") + errorTypeName(std::current_exception()));
}

}  // namespace

std::optional<VideoInfo> readMp4Header(const QString& path) {
  std::error_code error;
  const std::filesystem::path file(QFile::encodeName(path).toStdString());
  // A pipe or a device would block or never end; only plain files are videos.
  if (path.isEmpty() || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
  try {
    // Unbuffered: a buffered file would read ahead far past the few bytes asked for.
    QFile device(path);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) throw Mp4ReadFailure("opening a video failed");
    return readOpenMp4(device);
  } catch (const std::exception&) {
    logUnreadableMp4();
    return std::nullopt;
  }
}

std::optional<VideoInfo> readMp4Header(QIODevice& device) {
  try {
    return readOpenMp4(device);
  } catch (const std::exception&) {
    logUnreadableMp4();
    return std::nullopt;
  }
}

}  // namespace talvio
