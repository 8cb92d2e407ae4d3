/*
 * Hand-built byte strings, a sparse file and recorded seed files go through readMp4Header, and the
 * duration and size it returns are compared with known answers. One parameterised test serves two
 * tables, ordinary files and damaged ones; the tests after it cover the limit on boxes, truncation
 * and reading by path. A missing result and a result with empty fields are different answers
 * throughout: the first means nothing usable was found, the second that one part was. Log captures
 * are opened before the reads they watch, because bad input has to end without noise.
 */
#include "features/media/data/mp4_header_reader.h"
#include "mp4_boxes.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace mp4;
using std::chrono::milliseconds;

// Goes through the overload that takes a device, so the tables need no files on disk. A buffer
// that failed to open would look the same as a file without a header.
std::optional<VideoInfo> readBytes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  return readMp4Header(buffer);
}

// Builds an expected answer. An argument left out stays empty in the result, so
// found(milliseconds(1000)) also demands that no width and no height were read.
VideoInfo found(std::optional<milliseconds> duration, std::optional<qint64> width = std::nullopt,
               std::optional<qint64> height = std::nullopt) {
  VideoInfo value;
  if (duration) value.duration = *duration;
  value.width = width;
  value.height = height;
  return value;
}

// One row of a table. An `expected` of nullopt means the reader must return nothing at all, while
// found(std::nullopt, 640, 480) means it must return a size without a duration. Durations are
// units divided by timescale: mvhd(600, 900) is 1.5 s and expects 1500 ms, and mvhd(3, 1) is a
// third of a second and expects 333 ms.
struct Mp4Case {
  const char* name;
  QByteArray file;
  std::optional<VideoInfo> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Mp4Case. Without it a failure would print the raw bytes of the struct instead of the case's
// name.
void PrintTo(const Mp4Case& c, std::ostream* os) { *os << c.name; }

class Mp4HeaderTable : public ::testing::TestWithParam<Mp4Case> {};

TEST_P(Mp4HeaderTable, ReadsWhatTheHeaderSays) {
  LogCapture logs;
  const Mp4Case& c = GetParam();
  const std::optional<VideoInfo> read = readBytes(c.file);
  // Has to be an assertion that stops the test: the comparisons below dereference c.expected as
  // soon as `read` has a value, which is valid just because both are known to agree here.
  ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.name;
  if (read) {
    // Compared field by field so that a failure names the field that differs.
    EXPECT_EQ(read->duration, c.expected->duration) << c.name;
    EXPECT_EQ(read->width, c.expected->width) << c.name;
    EXPECT_EQ(read->height, c.expected->height) << c.name;
  }
  // Damaged and foreign files end quietly.
  EXPECT_TRUE(logs.matching(QStringLiteral("talvio.media"), 900).isEmpty()) << c.name;
}

// Files as recorders write them, and the header's rules.
INSTANTIATE_TEST_SUITE_P(
    Files, Mp4HeaderTable,
    ::testing::Values(
        Mp4Case{"plain 720p", movie({mvhd(1000, 1500), videoTrak(1280, 720)}), found(milliseconds(1500), 1280, 720)},
        Mp4Case{"moov before mdat", ftyp() + box("moov", {mvhd(600, 900), videoTrak(640, 360)}) + mdat(),
                found(milliseconds(1500), 640, 360)},
        Mp4Case{"moov after a 64-bit mdat", movie({mvhd(1000, 1500), videoTrak(1280, 720)}, largeBox("mdat", zeros(40))),
                found(milliseconds(1500), 1280, 720)},
        Mp4Case{"moov of size 0 runs to the end", ftyp() + u32(0) + QByteArray("moov") + mvhd(1000, 1500) +
                                                       videoTrak(320, 240),
                found(milliseconds(1500), 320, 240)},
        Mp4Case{"version 1 headers", movie({mvhd(90000, 270000, 1), trak(tkhd(1920, 1080, kUpright, 1), "vide",
                                                                         mdhd(90000, 270000, 1), minf(1920, 1080))}),
                found(milliseconds(3000), 1920, 1080)},
        Mp4Case{"quarter turn swaps the sides", movie({mvhd(1000, 2000), videoTrak(1920, 1080, 1000, 2000, kQuarterTurn)}),
                found(milliseconds(2000), 1080, 1920)},
        Mp4Case{"half turn keeps them", movie({mvhd(1000, 2000), videoTrak(1920, 1080, 1000, 2000, kHalfTurn)}),
                found(milliseconds(2000), 1920, 1080)},
        Mp4Case{"zero tkhd size takes stsd's, turned",
                movie({mvhd(1000, 2000), trak(tkhd(0, 0, kQuarterTurn), "vide", mdhd(1000, 2000), minf(1280, 720))}),
                found(milliseconds(2000), 720, 1280)},
        Mp4Case{"fragmented: mvhd 0 falls back to mdhd", movie({mvhd(1000, 0), videoTrak(640, 480, 25, 50)}),
                found(milliseconds(2000), 640, 480)},
        Mp4Case{"both durations 0: size only", movie({mvhd(1000, 0), videoTrak(640, 480, 25, 0)}),
                found(std::nullopt, 640, 480)},
        Mp4Case{"audio only: duration, no size",
                movie({mvhd(44100, 88200), trak(tkhd(0, 0), "soun", mdhd(44100, 88200))}), found(milliseconds(2000))},
        Mp4Case{"16.16 width 1280.5 gives 1280",
                movie({mvhd(1000, 1000), trak(tkhdFixed((1280u << 16) | 0x8000u, 720u << 16), "vide", mdhd(1000, 1000))}),
                found(milliseconds(1000), 1280, 720)},
        Mp4Case{"width 20000 gives no size", movie({mvhd(1000, 1000), videoTrak(20000, 720)}), found(milliseconds(1000))},
        Mp4Case{"timescale 0", movie({mvhd(0, 1000), videoTrak(640, 480, 0, 1000)}), found(std::nullopt, 640, 480)},
        Mp4Case{"unknown duration 0xFFFFFFFF", movie({mvhd(1000, 0xFFFFFFFF), videoTrak(640, 480, 1000, 0xFFFFFFFF)}),
                found(std::nullopt, 640, 480)},
        Mp4Case{"25 hours is no duration", movie({mvhd(1, 25 * 3600), videoTrak(640, 480, 1, 25 * 3600)}),
                found(std::nullopt, 640, 480)},
        Mp4Case{"exactly 24 hours is kept", movie({mvhd(1, 24 * 3600), videoTrak(640, 480)}),
                found(milliseconds(86'400'000), 640, 480)},
        Mp4Case{"durations round down to milliseconds", movie({mvhd(3, 1), videoTrak(16, 16)}),
                found(milliseconds(333), 16, 16)},
        Mp4Case{"two video tracks: the first wins",
                movie({mvhd(1000, 0), videoTrak(640, 360, 1000, 1000), videoTrak(1920, 1080, 1000, 5000)}),
                found(milliseconds(1000), 640, 360)},
        Mp4Case{"an audio track before the video",
                movie({mvhd(1000, 3000), trak(tkhd(0, 0), "soun", mdhd(1000, 3000)), videoTrak(800, 600)}),
                found(milliseconds(3000), 800, 600)},
        Mp4Case{"no moov", ftyp() + mdat(), std::nullopt},
        Mp4Case{"moov without anything usable", movie({box("udta", zeros(8))}), std::nullopt},
        Mp4Case{"text", QByteArray("Just some words in a text file, long enough.\n"), std::nullopt},
        Mp4Case{"empty", QByteArray(), std::nullopt},
        Mp4Case{"15 bytes", QByteArray(15, '\0'), std::nullopt}),
    [](const auto& param) {
      // GoogleTest accepts letters, digits and underscores in a parameter name, so the rest is
      // replaced: "no moov" becomes no_moov. Names must also be unique within a table after this
      // step, so two cases that differ in punctuation alone would clash.
      QString name = QString::fromLatin1(param.param.name);
      for (QChar& ch : name) {
        if (!ch.isLetterOrNumber()) ch = QLatin1Char('_');
      }
      return name.toStdString();
    });

// Hostile files: each read stays inside its box, each number is checked before
// arithmetic, and a broken structure ends only the range it is in.
INSTANTIATE_TEST_SUITE_P(
    Hostile, Mp4HeaderTable,
    ::testing::Values(
        Mp4Case{"box size below its header", ftyp() + u32(4) + QByteArray("moov") + mvhd(1000, 1000), std::nullopt},
        Mp4Case{"64-bit size below 16", ftyp() + u32(1) + QByteArray("moov") + u64(8) + mvhd(1000, 1000), std::nullopt},
        Mp4Case{"64-bit size of all ones", ftyp() + largeBox("mdat", zeros(8), ~0ull) + box("moov", {mvhd(1000, 1000)}),
                std::nullopt},
        Mp4Case{"moov size past the end", ftyp() + u32(100000) + QByteArray("moov") + mvhd(1000, 1000), std::nullopt},
        Mp4Case{"a child past its parent ends that parent only",
                movie({mvhd(1000, 1000), u32(5000) + QByteArray("trak") + videoTrak(640, 480)}),
                found(milliseconds(1000))},
        Mp4Case{"non-printable type", ftyp() + u32(16) + QByteArray("mo\x01v", 4) + zeros(8) + box("moov", {mvhd(1000, 1000)}),
                std::nullopt},
        // The fields of a short mvhd would lie in the next box: not read.
        Mp4Case{"short mvhd does not read its neighbour",
                movie({box("mvhd", zeros(4)), box("free", u32(1000) + u32(4000) + zeros(16)), videoTrak(64, 64, 1000, 0)}),
                found(std::nullopt, 64, 64)},
        Mp4Case{"short stsd does not read its neighbour",
                movie({mvhd(1000, 1000),
                       trak(tkhd(0, 0), "vide", mdhd(1000, 1000),
                            box("minf", {box("stbl", {box("stsd", zeros(20)), box("free", zeros(12) + u16(640) + u16(480))})}))}),
                found(milliseconds(1000))},
        Mp4Case{"short hdlr is not a video handler",
                movie({mvhd(1000, 1000), box("trak", {tkhd(64, 64), box("mdia", {box("hdlr", QByteArray()),
                                                                                 box("free", QByteArray("vide"))})})}),
                found(milliseconds(1000))},
        Mp4Case{"short tkhd gives no size",
                movie({mvhd(1000, 1000), trak(box("tkhd", zeros(50)), "vide", mdhd(1000, 1000))}), found(milliseconds(1000))},
        // Times 1000 this wraps around 64 bits to 384 ms.
        Mp4Case{"version 1 duration that overflows times 1000", movie({mvhd(1, 18'446'744'073'709'552ull, 1), videoTrak(64, 64)}),
                found(milliseconds(2000), 64, 64)},
        Mp4Case{"version 1 negative duration", movie({mvhd(1000, 1ull << 63, 1), videoTrak(64, 64)}),
                found(milliseconds(2000), 64, 64)},
        Mp4Case{"huge duration, huge timescale", movie({mvhd(0xFFFFFFFF, 0xFFFFFFFE), videoTrak(64, 64, 0xFFFFFFFF, ~0ull >> 1)}),
                found(milliseconds(999), 64, 64)},
        Mp4Case{"negative matrix width", movie({mvhd(1000, 1000), trak(tkhdFixed(0xFFFF0000u, 0xFFFF0000u), "vide",
                                                                       mdhd(1000, 1000))}),
                found(milliseconds(1000))}),
    [](const auto& param) {
      // The same rule as for the first table. A name may appear in both tables, since the prefix
      // Files or Hostile keeps the full test names apart.
      QString name = QString::fromLatin1(param.param.name);
      for (QChar& ch : name) {
        if (!ch.isLetterOrNumber()) ch = QLatin1Char('_');
      }
      return name.toStdString();
    });

TEST(Mp4HeaderReader, BoxesPastTheBoundAreNotRead) {
  // ftyp, mdat, moov and mvhd are boxes 1 to 4, then `fillers` free boxes, then
  // the track, its header, its media box, the media header and the handler.
  auto withFillers = [](int fillers) {
    // The movie header comes before the fillers, so its duration is read in all three runs and
    // what changes is the size alone.
    QList<QByteArray> children{mvhd(1000, 1000)};
    // An empty free box is 8 bytes that carry nothing, yet it uses up one place in the count.
    for (int i = 0; i < fillers; ++i) children << box("free", QByteArray());
    children << videoTrak(640, 480);
    return readBytes(movie(children));
  };
  // 4 + 3991 makes 3,995 boxes before the track. The track is then 3,996, tkhd 3,997, mdia 3,998,
  // mdhd 3,999 and hdlr 4,000. The minf after it is already past the bound, so this size comes
  // from tkhd.
  EXPECT_EQ(withFillers(3991), found(milliseconds(1000), 640, 480));  // the handler is the 4,000th
  // One filler more and tkhd is still within the bound, but nothing has said that the track is
  // video, so its size must not be reported.
  EXPECT_EQ(withFillers(3992), found(milliseconds(1000)));             // the handler is past the bound
  EXPECT_EQ(withFillers(3996), found(milliseconds(1000)));             // the track itself is the 4,001st
}

TEST(Mp4HeaderReader, EveryTruncationOfAFileEndsQuietly) {
  LogCapture logs;
  // The moov box is last, so each shorter prefix either lacks it or cuts it. ftyp takes 28 bytes
  // and mdat 72, which means a cut at 100 leaves two complete boxes and no movie.
  const QByteArray whole = movie({mvhd(1000, 1500), videoTrak(1280, 720), videoTrak(640, 360)});
  // Starts at the empty file and stops one byte short of the whole one, which is checked by itself
  // after the loop.
  for (qsizetype length = 0; length < whole.size(); ++length) {
    const std::optional<VideoInfo> read = readBytes(whole.left(length));
    // Cut inside moov, the box runs past the end of the file and is not read.
    EXPECT_FALSE(read.has_value()) << "cut at " << length;
  }
  // Shows that the uncut bytes are readable. Without this the loop would also pass for a file that
  // could never be read.
  EXPECT_EQ(readBytes(whole), found(milliseconds(1500), 1280, 720));
  // Stricter than the tables, which look at one log category and level: here no record of any kind
  // may appear.
  EXPECT_TRUE(logs.records().isEmpty());
}

TEST(Mp4HeaderReader, ReadsFilesByPathAndSkipsLargeMediaData) {
  LogCapture logs;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // 5 GiB of media data (a sparse hole) before the movie header, behind a 64-bit size.
  const QString large = dir.filePath(QStringLiteral("large.mp4"));
  {
    // The inner scope closes the file, and so flushes it, before the reader opens it by path.
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 5,368,709,120 bytes, more than a 32-bit size can hold, so the box needs its 64-bit form.
    const qint64 mediaBytes = 5ll << 30;
    // Just the 16-byte header of the media box is written. Its declared size covers the hole that
    // the next step makes, so the two must use the same mediaBytes.
    file.write(ftyp() + u32(1) + QByteArray("mdat") + u64(16 + mediaBytes));
    // Growing the file adds the media bytes without writing them. Where that is impossible, the
    // test is skipped and not failed.
    if (!file.resize(file.size() + mediaBytes)) GTEST_SKIP() << "no room for a sparse file";
    // Resizing leaves the write position right after the mdat header. Without this seek the moov
    // box would land inside the media data, where the reader skips over it.
    ASSERT_TRUE(file.seek(file.size()));
    file.write(box("moov", {mvhd(1000, 4000), videoTrak(3840, 2160, 1000, 4000, kQuarterTurn)}));
  }
  EXPECT_EQ(readMp4Header(large), found(milliseconds(4000), 2160, 3840));

  // Foreign and missing files give nothing, without a log line.
  const QString image = dir.filePath(QStringLiteral("picture.png"));
  // A valid file of another format, to go with the missing path and the directory below: three
  // different ways of having no movie header.
  QImage(32, 32, QImage::Format_RGB32).save(image);
  EXPECT_EQ(readMp4Header(image), std::nullopt);
  EXPECT_EQ(readMp4Header(dir.filePath(QStringLiteral("missing.mp4"))), std::nullopt);
  EXPECT_EQ(readMp4Header(dir.path()), std::nullopt);
  // Covers the successful read of the large file as well, since the capture was opened before it.
  EXPECT_TRUE(logs.records().isEmpty());
}

// The fuzz target's seeds are real files that ffmpeg wrote.
TEST(Mp4HeaderReader, ReadsWhatARecorderWrote) {
  // The macro has to expand to a string literal, because it is joined with the rest of the path at
  // compile time.
  const QDir seeds(QStringLiteral(TALVIO_SOURCE_DIR "/fuzz/media/corpus/mp4"));
  // What a seed must give. Empty sides mean that the reader must report none, as for the audio
  // file, and quarter-turn.mp4 lists its sides as shown: 48 by 64.
  struct Seed {
    const char* name;
    std::optional<qint64> width;
    std::optional<qint64> height;
    bool hasDuration;
  };
  for (const Seed& seed : {Seed{"plain.mp4", 64, 48, true}, Seed{"faststart.mp4", 64, 48, true},
                           Seed{"quarter-turn.mp4", 48, 64, true}, Seed{"quicktime.mov", 64, 48, true},
                           Seed{"with-audio.mp4", 64, 48, true}, Seed{"fragmented.mp4", 64, 48, false},
                           Seed{"audio-only.m4a", std::nullopt, std::nullopt, true}}) {
    const std::optional<VideoInfo> read = readMp4Header(seeds.filePath(QString::fromLatin1(seed.name)));
    // Guards the dereferences below. It ends the whole test, so the seeds after a failing one are
    // not tried.
    ASSERT_TRUE(read.has_value()) << seed.name;
    EXPECT_EQ(read->width, seed.width) << seed.name;
    EXPECT_EQ(read->height, seed.height) << seed.name;
    // Checked in both directions: a duration reported for the fragmented file is as wrong as one
    // missing from the others.
    ASSERT_EQ(read->duration.has_value(), seed.hasDuration) << seed.name;
    // 0.3 s of pictures; audio adds its encoder's delay.
    if (read->duration) {
      // A range and not an exact value, as these lengths come from an encoder: 10 ms less than the
      // pictures' 0.3 s, up to 100 ms more.
      EXPECT_GE(*read->duration, milliseconds(290)) << seed.name;
      EXPECT_LE(*read->duration, milliseconds(400)) << seed.name;
    }
  }
}

}  // namespace
}  // namespace talvio
