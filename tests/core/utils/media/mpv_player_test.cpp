/*
 * Drives a real libmpv player with short generated tones and checks what comes back as signals,
 * properties and exceptions. The fixture writes two WAV files into a temporary directory, and
 * silent() selects mpv's null audio output so that no sound device is needed. Tests attach their
 * QSignalSpy objects before the call that triggers a signal, then run the Qt event loop through
 * wait() or qWaitFor(). Later tests cover teardown with work outstanding, the numeric locale that
 * libmpv requires and the logging around the COM apartment.
 */
#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_player.h"
#include "support/task_result.h"
#include "support/log_capture.h"

#include <QCoroTask>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// A mono 16-bit PCM WAV file of a 440 Hz tone.
QString writeTone(const QString& path, int milliseconds) {
  constexpr int kRate = 8000;
  // Integer arithmetic: 400 ms gives 3200 samples and 3000 ms gives 24000.
  const int samples = kRate * milliseconds / 1000;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the tone");
  QDataStream out(&file);
  // QDataStream writes big-endian by default, while RIFF sizes and PCM samples are little-endian.
  out.setByteOrder(QDataStream::LittleEndian);
  const quint32 dataBytes = static_cast<quint32>(samples) * 2;
  out.writeRawData("RIFF", 4);
  // The RIFF size counts what follows it: 36 bytes of headers plus the data. A 400 ms tone has
  // 6400 data bytes, so 6436 is written.
  out << quint32(36 + dataBytes);
  out.writeRawData("WAVEfmt ", 8);
  // Format chunk of 16 bytes: PCM, one channel, the sample rate, bytes per second, 2 bytes per
  // frame and 16 bits per sample. The explicit types fix how many bytes the stream writes for each
  // field.
  out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2) << quint16(16);
  out.writeRawData("data", 4);
  out << dataBytes;
  for (int i = 0; i < samples; ++i) {
    // The peak of 8000 is well inside the qint16 range, so the narrowing cannot overflow.
    out << qint16(8000 * qSin(2 * M_PI * 440 * i / kRate));
  }
  return path;
}

MpvConfiguration silent() { return MpvConfiguration::defaults().withAudioOutput(QStringLiteral("null")); }

class MpvPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // directory.
    ASSERT_TRUE(dir_.isValid());
    tone_ = writeTone(dir_.filePath(QStringLiteral("tone.wav")), 400);
    // Long enough that the audio output's buffer cannot swallow it whole.
    longTone_ = writeTone(dir_.filePath(QStringLiteral("long.wav")), 3000);
  }

  // Deletes the tones along with the fixture, which happens after the players local to a test body
  // are gone.
  QTemporaryDir dir_;
  QString tone_;
  QString longTone_;
};

TEST_F(MpvPlayerTest, LoadsAFileReportsItsDurationAndCompletes) {
  auto player = newMpvPlayer(silent());
  QSignalSpy loaded(player.get(), &MpvPlayer::fileLoaded);
  QSignalSpy durations(player.get(), &MpvPlayer::durationChanged);
  QSignalSpy completed(player.get(), &MpvPlayer::completedChanged);
  QSignalSpy playing(player.get(), &MpvPlayer::playingChanged);

  player->loadFile(tone_);
  ASSERT_TRUE(loaded.wait(5000));
  // The duration may come before or after fileLoaded. wait() needs a new emission and would time
  // out on one already recorded, hence the check first.
  if (durations.isEmpty()) {
    ASSERT_TRUE(durations.wait(2000));
  }
  EXPECT_NEAR(std::chrono::duration<double>(player->duration()).count(), 0.4, 0.02);
  EXPECT_TRUE(player->isFileLoaded());

  // keep-open: the end shows as completion, with the file still loaded.
  ASSERT_TRUE(completed.wait(5000));
  EXPECT_TRUE(completed.last().at(0).toBool());
  EXPECT_TRUE(player->isCompleted());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(player->isFileLoaded());
  // At least two changes: playback starting, then stopping at the end of the tone.
  ASSERT_GE(playing.size(), 2);
  EXPECT_TRUE(playing.first().at(0).toBool());
}

TEST_F(MpvPlayerTest, WithoutKeepOpenTheEndOfFileArrives) {
  // With keep-open off, mpv ends the file instead of holding it at its last position, so endFile
  // arrives with the reason eof.
  auto player = newMpvPlayer(silent().withOption(QStringLiteral("keep-open"), QStringLiteral("no")));
  QSignalSpy ends(player.get(), &MpvPlayer::endFile);
  QSignalSpy errors(player.get(), &MpvPlayer::error);
  player->loadFile(tone_);
  ASSERT_TRUE(ends.wait(5000));
  EXPECT_EQ(ends.first().at(0).value<MpvPlayer::EndFileReason>(), MpvPlayer::EndFileReason::eof);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(player->isCompleted());
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(MpvPlayerTest, MissingFileReportsAnError) {
  auto player = newMpvPlayer(silent());
  QSignalSpy ends(player.get(), &MpvPlayer::endFile);
  QSignalSpy errors(player.get(), &MpvPlayer::error);
  player->loadFile(dir_.filePath(QStringLiteral("missing.wav")));
  ASSERT_TRUE(errors.wait(5000));
  // There is no separate wait for endFile: it must have been emitted by the time the wait for
  // error returns.
  ASSERT_EQ(ends.size(), 1);
  EXPECT_EQ(ends.first().at(0).value<MpvPlayer::EndFileReason>(), MpvPlayer::EndFileReason::error);
  EXPECT_FALSE(errors.first().at(0).toString().isEmpty());
  EXPECT_FALSE(player->isFileLoaded());
}

TEST_F(MpvPlayerTest, OpensPausedAtAStartPositionAndSeeks) {
  auto player = newMpvPlayer(silent());
  QSignalSpy loaded(player.get(), &MpvPlayer::fileLoaded);
  // Paused playback does not move the position, which is why exact comparison with 1250 ms works.
  player->loadFile(longTone_, {.start = 1250ms, .play = false});
  ASSERT_TRUE(loaded.wait(5000));
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->position() == 1250ms; }, 5000));

  // Created after the start position was reached, so the positions reported on the way there are
  // not recorded.
  QSignalSpy positions(player.get(), &MpvPlayer::positionChanged);
  player->seek(500ms);
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->position() == 500ms; }, 5000));
  ASSERT_FALSE(positions.isEmpty());
  EXPECT_EQ(positions.last().at(0).value<std::chrono::microseconds>(), 500ms);
  QTest::qWait(100);
  EXPECT_EQ(player->position(), 500ms);  // paused: it stays there

  QSignalSpy playing(player.get(), &MpvPlayer::playingChanged);
  player->play();
  ASSERT_TRUE(playing.wait(5000));
  EXPECT_TRUE(player->isPlaying());
  // How far playback has got depends on timing, so this checks for progress past the 500 ms seek
  // target, not for an exact position.
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->position() > 600ms; }, 5000));
}

TEST_F(MpvPlayerTest, AsyncCallsAnswerAndFailAsMpvErrors) {
  auto player = newMpvPlayer(silent());
  QSignalSpy loaded(player.get(), &MpvPlayer::fileLoaded);
  player->loadFile(tone_, {.play = false});
  ASSERT_TRUE(loaded.wait(5000));

  // The write is finished before the read begins, so the read must see 0.
  resultOf(player->setMpvPropertyAsync(QStringLiteral("volume"), 0));
  EXPECT_EQ(resultOf(player->mpvPropertyAsync(QStringLiteral("volume"))).toDouble(), 0.0);
  EXPECT_THROW(resultOf(player->mpvCommandAsync({QStringLiteral("no-such-command")})), MpvError);
  EXPECT_THROW(resultOf(player->mpvPropertyAsync(QStringLiteral("no-such-property"))), MpvError);
  // The synchronous call throws directly, with no task to unwrap.
  EXPECT_THROW(player->mpvCommand({QStringLiteral("seek"), QStringLiteral("not-a-number")}), MpvError);
}

TEST_F(MpvPlayerTest, PendingAsyncCallFailsWhenThePlayerIsDestroyed) {
  auto player = newMpvPlayer(silent());
  auto pending = player->mpvPropertyAsync(QStringLiteral("volume"));
  // Nothing here runs the event loop between the request and the reset, so destruction itself has
  // to complete the task with an error. Otherwise whoever awaits it would wait for ever.
  player.reset();
  EXPECT_THROW(resultOf(pending), MpvError);
}

TEST_F(MpvPlayerTest, PlayerMayBeDestroyedFromItsOwnSignal) {
  auto player = newMpvPlayer(silent());
  bool destroyed = false;
  QObject::connect(player.get(), &MpvPlayer::fileLoaded, [&] {
    // Deletes the sender inside its own emission. Qt holds on to the running slot object, so the
    // flag can still be written through the capture afterwards.
    player.reset();
    destroyed = true;
  });
  player->loadFile(tone_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return destroyed; }, 5000));
  QTest::qWait(50);  // the events after FILE_LOADED must not reach a dead player
}

TEST_F(MpvPlayerTest, DisposesInTheBackground) {
  auto player = newMpvPlayer(silent());
  player->loadFile(tone_);
  // Ownership moves into the call while the load may still be under way. From here on the returned
  // future is what tells when disposal has finished.
  auto done = MpvPlayer::disposeInBackground(std::move(player));
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 5000));
}

TEST(MediaEngine, StartsUnderANumericLocaleWithDecimalCommas) {
  const char* locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"};
  const char* chosen = nullptr;
  for (const char* name : locales) {
    // setlocale returns null and changes nothing if the name is unknown. On success the whole
    // process uses decimal commas from here on.
    if (std::setlocale(LC_NUMERIC, name)) {
      chosen = name;
      break;
    }
  }
  if (!chosen) GTEST_SKIP() << "no locale with decimal commas is installed";
  auto player = newMpvPlayer(silent());
  EXPECT_NE(player->handle(), nullptr);
  // A null argument queries the locale without setting it. libmpv refuses to create a handle
  // unless LC_NUMERIC is "C", so creating the player must have switched it back.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(MpvPlayerTest, DefaultConfigurationPlaysWithOverriddenOptions) {
  // Every default option must exist in the linked libmpv, or creation throws.
  ScopedMpvOptionOverrides silence(std::map<QString, QString>{{QStringLiteral("ao"), QStringLiteral("null")}});
  auto player = newMpvPlayer();
  // The override is merged into the defaults, which must give the same configuration as silent().
  EXPECT_EQ(player->configuration(), silent());
  QSignalSpy loaded(player.get(), &MpvPlayer::fileLoaded);
  player->loadFile(tone_);
  EXPECT_TRUE(loaded.wait(5000));
  EXPECT_THROW(MpvPlayer(silent().withOption(QStringLiteral("no-such-option"), QStringLiteral("1"))), MpvError);
}

TEST(MediaEngine, KeepComApartmentLogsEachOutcome) {
  struct Case {
    std::function<std::int32_t()> result;
    QString expected;  // empty: nothing logged
  };
  // The failure code is logged as a signed 32-bit number: 0x80010106 is 2147549446, and
  // subtracting 2^32 gives -2147417850. An exception from the callback is caught and logged by its
  // type, not its text.
  const std::vector<Case> cases = {
      {[] { return 0; }, QStringLiteral("this thread had no COM apartment; it has one now")},
      {[] { return 1; }, {}},
      {[] { return std::int32_t(0x80010106); },  // RPC_E_CHANGED_MODE: a multithreaded apartment
       QStringLiteral("COM was not initialised for the player: -2147417850")},
      {[]() -> std::int32_t { throw std::runtime_error("no ole32"); },
       QStringLiteral("could not keep the COM apartment: std::runtime_error")},
  };
  for (const auto& c : cases) {
    LogCapture log;
    keepComApartmentForMpv(c.result);
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(log.records().isEmpty());
    } else {
      ASSERT_EQ(log.records().size(), 1);
      EXPECT_EQ(log.records().first().name, QStringLiteral("talvio.media"));
      EXPECT_EQ(log.records().first().level, 900);
      EXPECT_EQ(log.records().first().message, c.expected);
    }
  }
  // Here there is no COM: the thread counts as already initialised.
  LogCapture log;
  keepComApartmentForMpv();
  EXPECT_TRUE(log.records().isEmpty());
}

}  // namespace
}  // namespace talvio
