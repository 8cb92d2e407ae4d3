// What scripts/with-test-session gives the suites, checked where they run.
#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_player.h"
#include "support/eventually.h"
#include "support/test_session.h"

#include <QAudioSource>
#include <QBuffer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDataStream>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtMath>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Whatever the machine has installed (desktop portals, notification daemons,
// trays), the private bus starts nothing but the keyring, so the names the
// tests stand in for are free for them.
TEST(TestSession, TheBusStartsOnlyTheServicesTheTestsProvide) {
  if (!inPrivateTestSession()) GTEST_SKIP() << "needs the private test session (scripts/with-test-session)";
  const QDBusReply<QStringList> activatable = QDBusConnection::sessionBus().interface()->activatableServiceNames();
  ASSERT_TRUE(activatable.isValid()) << activatable.error().message().toStdString();
  for (const QString& name : activatable.value()) {
    EXPECT_TRUE(name == QLatin1String("org.freedesktop.DBus") || name == QLatin1String("org.freedesktop.secrets"))
        << name.toStdString();
  }
}

// The frequency of a mono 16-bit recording, from its zero crossings.
double frequencyOf(const QByteArray& pcm, int rate) {
  const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
  const qsizetype count = pcm.size() / 2;
  if (count < 2) return 0;
  qsizetype crossings = 0;
  for (qsizetype i = 1; i < count; ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  return crossings / 2.0 / (double(count) / rate);
}

// A mono 16-bit PCM WAV file of a tone.
void writeToneFile(const QString& path, int hertz, int milliseconds) {
  constexpr int kToneRate = 8000;
  const int samples = kToneRate * milliseconds / 1000;
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QDataStream out(&file);
  out.setByteOrder(QDataStream::LittleEndian);
  const quint32 dataBytes = static_cast<quint32>(samples) * 2;
  out.writeRawData("RIFF", 4);
  out << quint32(36 + dataBytes);
  out.writeRawData("WAVEfmt ", 8);
  out << quint32(16) << quint16(1) << quint16(1) << quint32(kToneRate) << quint32(kToneRate * 2) << quint16(2)
      << quint16(16);
  out.writeRawData("data", 4);
  out << dataBytes;
  for (int i = 0; i < samples; ++i) out << qint16(8000 * qSin(2 * M_PI * hertz * i / kToneRate));
}

class TestSessionSound : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!inPrivateTestSession() || qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
      GTEST_SKIP() << "needs the test session's sound server (scripts/with-test-session with pulseaudio installed)";
    }
    toneHz_ = qEnvironmentVariableIntValue("TALVIO_TEST_TONE_HZ");
    ASSERT_GT(toneHz_, 0);
  }

  int toneHz_ = 0;
};

// The default input records the session's tone; there is an output to play to.
TEST_F(TestSessionSound, TheDefaultInputRecordsTheToneAndAnOutputIsThere) {
  QMediaDevices devices;
  EXPECT_EVENTUALLY(!QMediaDevices::audioInputs().isEmpty());
  EXPECT_EVENTUALLY(!QMediaDevices::audioOutputs().isEmpty());
  const QAudioDevice input = QMediaDevices::defaultAudioInput();
  ASSERT_FALSE(input.isNull());

  QAudioFormat format;
  format.setSampleRate(16000);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  ASSERT_TRUE(input.isFormatSupported(format)) << input.description().toStdString();
  QAudioSource source(input, format);
  QBuffer recording;
  recording.open(QIODevice::WriteOnly);
  source.start(&recording);
  constexpr qsizetype kTwoSeconds = 2 * 16000 * 2;
  ASSERT_EVENTUALLY(recording.size() >= kTwoSeconds) << "recorded " << recording.size() << " bytes";
  source.stop();
  // The first moment of a stream may be silence while the source starts.
  const QByteArray steady = recording.data().mid(recording.size() - kTwoSeconds * 3 / 4);
  EXPECT_NEAR(frequencyOf(steady, 16000), toneHz_, toneHz_ * 0.03);
}

// The media engine's default audio output plays to the session's server.
TEST_F(TestSessionSound, TheMediaEnginePlaysToTheSoundServer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString tone = dir.filePath(QStringLiteral("tone.wav"));
  writeToneFile(tone, 880, 500);
  auto player = newMpvPlayer();
  player->loadFile(tone);
  ASSERT_EVENTUALLY(player->isPlaying());
  EXPECT_EVENTUALLY_EQ(player->mpvProperty(QStringLiteral("current-ao")).toString(), QStringLiteral("pulse"));
  EXPECT_EVENTUALLY(player->isCompleted());
}

}  // namespace
}  // namespace talvio
