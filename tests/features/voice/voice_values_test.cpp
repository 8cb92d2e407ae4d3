/*
 * Checks the calculations behind voice messages (levels, waveforms, bar counts and resampling)
 * with small inputs at their limits, and the file store that hands out recording paths. The store
 * tests work on real folders: asking for a path creates the private folder, and clearing removes
 * it together with its recordings. Most of them use temporary directories; one looks at the
 * default location instead.
 */
#include "features/voice/data/temp_dir_voice_file_store.h"
#include "features/voice/domain/voice_recorder.h"
#include "features/voice/domain/voice_recording_state.h"
#include "features/voice/domain/waveform_bars.h"
#include "core/utils/wait_for.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

TEST(VoiceValues, TheWaveformOfARecordingTakesEachStretchsPeak) {
  // A recording without levels still gets its 40 bars, at a low even height.
  EXPECT_EQ(waveformOf({}), QList<double>(40, 0.1));
  QList<double> twenty;
  // The levels run from 0 to 0.95 in steps of 0.05. The first is raised to the floor of 0.05,
  // which bars 0 and 1 show.
  for (int i = 0; i < 20; ++i) twenty.append(i / 20.0);
  const QList<double> spread = waveformOf(twenty);
  ASSERT_EQ(spread.size(), 40);
  // Each of the 20 levels covers two bars (within 0.05..1).
  EXPECT_EQ(spread[0], 0.05);
  EXPECT_EQ(spread[1], 0.05);
  EXPECT_EQ(spread[38], 0.95);
  EXPECT_EQ(spread[39], 0.95);
  // 400 levels over 40 bars make ten per bar, so index 15 falls in bar 1 and index 399 in bar 39.
  QList<double> many(400, 0.2);
  many[15] = 0.777;
  many[399] = std::numeric_limits<double>::quiet_NaN();
  const QList<double> peaks = waveformOf(many);
  EXPECT_EQ(peaks[1], 0.78) << "the peak of levels 10..19, rounded";
  EXPECT_EQ(peaks[0], 0.2);
  EXPECT_EQ(peaks[39], 0.2) << "a NaN level is skipped";
}

TEST(VoiceValues, LevelsBarsAndCounts) {
  EXPECT_EQ(voiceLevelOfDbfs(0), 1.0);
  // These points fit a straight line from 0 at -50 dBFS to 1 at 0 dBFS, with lower values held at
  // 0.
  EXPECT_EQ(voiceLevelOfDbfs(-25), 0.5);
  EXPECT_EQ(voiceLevelOfDbfs(-80), 0.0);
  EXPECT_EQ(voiceLevelOfDbfs(std::numeric_limits<double>::quiet_NaN()), 0.0);
  // Complete silence has a level of minus infinity in decibels, so this can come from real input.
  EXPECT_EQ(voiceLevelOfDbfs(-std::numeric_limits<double>::infinity()), 0.0);

  struct BarCase {
    std::chrono::seconds length;
    int bars;
  };
  // The count stays at 15 up to 31 s, takes its first step at 32 s and is held at 30 for long
  // messages.
  for (const BarCase& c :
       {BarCase{5s, 15}, BarCase{31s, 15}, BarCase{32s, 16}, BarCase{37s, 16}, BarCase{144s, 30}, BarCase{600s, 30}}) {
    EXPECT_EQ(voiceBarCount(c.length), c.bars) << c.length.count();
  }

  EXPECT_EQ(waveformBarsFitting(30, 2), 1);
  EXPECT_EQ(waveformBarsFitting(25, 1000), 25);
  // Ten bars at 6 px each need no gap after the last one, hence 57 px and not 60. The two lines
  // above show the limits: at least one bar, and no more than asked for.
  EXPECT_EQ(waveformBarsFitting(40, 6 * 10 - 3), 10);
  EXPECT_EQ(resampleWaveform({}, 3), QList<double>(3, 0.3));
  QList<double> forty;
  for (int i = 0; i < 40; ++i) forty.append(i / 40.0);
  // Each new bar covers 40 / 25 = 1.6 levels; the last spans 38.4 to 40 and so has to include
  // level 39.
  const QList<double> fitted = resampleWaveform(forty, 25);
  ASSERT_EQ(fitted.size(), 25);
  EXPECT_EQ(fitted[24], 39 / 40.0) << "the last stretch keeps its peak";
  EXPECT_EQ(resampleWaveform({0.5, 1.0}, 4), (QList<double>{0.5, 0.5, 1.0, 1.0}));
}

TEST(VoiceValues, RecordingsLiveInAPrivateFolderThatSignOutEmpties) {
  QTemporaryDir temp;
  TempDirVoiceFileStore store(temp.path());
  const QString first = store.newRecordingPath();
  const QString second = store.newRecordingPath();
  EXPECT_NE(first, second) << "the counter tells recordings of one microsecond apart";
  EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("voice-")));
  EXPECT_TRUE(first.endsWith(QStringLiteral("-0.m4a")));
  const QFileInfo folder(QFileInfo(first).absolutePath());
  EXPECT_EQ(folder.fileName(), QStringLiteral("talvio-voice"));
  // Other users may neither list nor enter the folder.
  EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther), 0);
  // Creates the file so that remove() has something to delete; the temporary QFile closes it at
  // the end of the statement.
  QFile(first).open(QIODevice::WriteOnly);
  store.remove(first);
  EXPECT_FALSE(QFileInfo::exists(first));
  QFile(second).open(QIODevice::WriteOnly);
  waitForTask(store.clear());
  EXPECT_FALSE(QFileInfo::exists(folder.absoluteFilePath()));
  EXPECT_TRUE(QFileInfo(store.newRecordingPath()).absoluteDir().exists()) << "made again on the next recording";
}

TEST(VoiceValues, RecordingsGoToTheUsersOwnRuntimeFolderNotTheSharedTemporaryOne) {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  // An empty location would turn the expected path below into a relative one.
  ASSERT_FALSE(runtime.isEmpty());
  TempDirVoiceFileStore store;
  EXPECT_EQ(store.directory(), QDir(runtime).filePath(QStringLiteral("talvio-voice")));
  EXPECT_NE(QDir(store.directory()).absolutePath(), QDir(QDir::tempPath()).filePath(QStringLiteral("talvio-voice")));
}

TEST(VoiceValues, AFolderOfThatNameThatIsALinkIsRefused) {
  QTemporaryDir temp;
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(temp.path()).filePath(QStringLiteral("talvio-voice"))));
  TempDirVoiceFileStore store(temp.path());
  // Refusing the link keeps recordings from being written into a folder that someone else chose.
  EXPECT_ANY_THROW(store.newRecordingPath());
  // Lies inside the link's target, so clearing through the link would delete it.
  QFile keep(QDir(elsewhere.path()).filePath(QStringLiteral("keep")));
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  waitForTask(store.clear());
  EXPECT_TRUE(keep.exists()) << "a link is never followed when clearing";
}

}  // namespace
}  // namespace talvio
