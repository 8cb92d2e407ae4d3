// The ringtone over real libmpv players (no audio output in tests).

#include "features/calls/data/desktop/mpv_call_ringtone.h"
#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_player.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <cmath>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class MpvCallRingtoneTest : public ::testing::Test {
 protected:
  // Wraps the real player constructor so a test can count creations, fail one, and inspect the
  // settings. The closure captures the fixture, which outlives each ringtone because those are
  // locals of the test body.
  MpvCallRingtone::PlayerFactory countingFactory() {
    return [this](MpvConfiguration configuration) {
      // Counted before the possible throw, so a failed attempt is included in the total.
      ++made_;
      if (failNext_) {
        // Cleared before throwing, so only one creation fails and the next start can succeed.
        failNext_ = false;
        throw MpvError(-1, QStringLiteral("creating the player"));
      }
      // The copy has to be taken before the configuration is moved into the player.
      configurations_.push_back(configuration);
      return newMpvPlayer(std::move(configuration));
    };
  }

  // Sends sound to mpv's null output, so the tests need no audio device.
  ScopedMpvOptionOverrides silent_{{{QStringLiteral("ao"), QStringLiteral("null")}}};
  int made_ = 0;
  bool failNext_ = false;
  std::vector<MpvConfiguration> configurations_;
};

TEST_F(MpvCallRingtoneTest, RingsTheAssetInALoopWithTheRingtoneSettings) {
  MpvCallRingtone ringtone(countingFactory());
  resultOf(ringtone.start());
  // A second start while ringing must keep the same player, hence one creation.
  resultOf(ringtone.start());
  EXPECT_EQ(made_, 1);
  ASSERT_NE(ringtone.player(), nullptr);
  EXPECT_EVENTUALLY(ringtone.player()->isPlaying());
  EXPECT_EQ(ringtone.player()->mpvProperty(QStringLiteral("loop-file")).toString(), QStringLiteral("inf"));
  const MpvConfiguration& used = configurations_.front();
  EXPECT_EQ(used.option(QStringLiteral("vo")), QStringLiteral("null"));
  EXPECT_EQ(used.option(QStringLiteral("title")), QStringLiteral("Talvio"));
  EXPECT_EQ(used.option(QStringLiteral("demuxer-max-bytes")), QStringLiteral("524288"));
  EXPECT_EQ(used.option(QStringLiteral("demuxer-max-back-bytes")), QStringLiteral("524288"));
  EXPECT_EQ(used.logLevel, QStringLiteral("error"));
  // Three seconds of sound, looped: still playing after its end would have come.
  EXPECT_EVENTUALLY(std::abs(std::chrono::duration<double>(ringtone.player()->duration()).count() - 3.0) < 0.1);

  resultOf(ringtone.stop());
  EXPECT_FALSE(ringtone.isRinging());
  // Stopping unloads the file but keeps the player, so player() can still be used here.
  EXPECT_EVENTUALLY(!ringtone.player()->isFileLoaded());
}

TEST_F(MpvCallRingtoneTest, StopWithoutARingTouchesNothingAndLaterRingsReuseThePlayer) {
  MpvCallRingtone ringtone(countingFactory());
  resultOf(ringtone.stop());
  EXPECT_EQ(made_, 0);
  resultOf(ringtone.start());
  resultOf(ringtone.stop());
  resultOf(ringtone.start());
  // The stop and restart share one player; only dispose drops it.
  EXPECT_EQ(made_, 1);
  resultOf(ringtone.dispose());
  EXPECT_EQ(ringtone.player(), nullptr);
  resultOf(ringtone.start());
  EXPECT_EQ(made_, 2) << "after dispose a new player";
  resultOf(ringtone.dispose());
}

TEST_F(MpvCallRingtoneTest, AFailedRingIsLoggedAndTheNextOneTriesAgain) {
  LogCapture log;
  MpvCallRingtone ringtone(countingFactory());
  failNext_ = true;
  // The factory's MpvError must not escape start(); it ends up as a warning in the log, and the
  // ringtone stays not ringing.
  resultOf(ringtone.start());
  EXPECT_FALSE(ringtone.isRinging());
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.calls"), LogLevel::warning,
                           QStringLiteral("could not ring: talvio::MpvError")));
  resultOf(ringtone.start());
  EXPECT_TRUE(ringtone.isRinging());
  // One failed creation plus one successful one.
  EXPECT_EQ(made_, 2);
  resultOf(ringtone.dispose());
}

}  // namespace
}  // namespace talvio
