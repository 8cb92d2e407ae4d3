#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_player.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"
#include "features/media/data/mpv_guard.h"
#include "features/media/data/mpv_video_probe.h"
#include "generated_media.h"
#include "support/eventually.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Starts a task and keeps its value (or that it failed) for the test to look at.
template <typename T>
struct Started {
  // Stays empty while the task runs and also when it throws. For a guarded job T is itself an
  // optional, so a value that holds an empty optional means the guard returned without a result.
  std::optional<T> value;
  bool done = false;
  bool failed = false;
};

// The result is shared between the test and the running coroutine, so it stays valid whichever
// ends first. The lambda captures nothing and takes both objects as parameters: parameters are
// kept in the coroutine's frame, while captures would die with the lambda when this function
// returns.
template <typename T>
std::shared_ptr<Started<T>> start(QCoro::Task<T> task) {
  auto out = std::make_shared<Started<T>>();
  auto run = [](QCoro::Task<T> task, std::shared_ptr<Started<T>> out) -> QCoro::Task<> {
    try {
      out->value.emplace(co_await std::move(task));
    } catch (...) {
      out->failed = true;
    }
    // Set last and on both paths, so a test that sees `done` can read `value` and `failed`.
    out->done = true;
  };
  spawn(run(std::move(task), out));
  return out;
}

// A job that runs until the test lets it end.
struct HeldJob {
  // The test sets this to true to let the job end.
  ValueStream<bool> released{false};
  bool started = false;
  int value = 0;

  auto job() {
    // Captures this object, so a HeldJob must outlive the job made from it.
    return [this]() -> QCoro::Task<int> {
      started = true;
      QCoro::Task<bool> waiting = firstWhere(released.watch(), [](bool done) { return done; });
      co_await std::move(waiting);
      co_return value;
    };
  }
};

// An engine operation that never answers.
QCoro::Task<> neverAnswers() {
  // The stream is local to this coroutine and nobody else can reach it, so it can never turn true
  // and the wait cannot end.
  ValueStream<bool> never{false};
  QCoro::Task<bool> waiting = firstWhere(never.watch(), [](bool done) { return done; });
  co_await std::move(waiting);
}

// A stuck engine stays stuck until it is reset, so one test could make the guard refuse the jobs
// of the next. Resetting on both sides also protects tests outside this fixture.
class MpvGuardTest : public ::testing::Test {
 protected:
  void SetUp() override { MpvGuard::resetForTesting(); }
  void TearDown() override { MpvGuard::resetForTesting(); }
};

TEST_F(MpvGuardTest, JobsRunOneAtATimeInCallOrder) {
  FakeTime time;
  HeldJob first{.value = 1};
  HeldJob second{.value = 2};
  auto a = start(MpvGuard::run<int>(first.job(), 4s));
  auto b = start(MpvGuard::run<int>(second.job(), 4s));
  ASSERT_EVENTUALLY(first.started);
  // The condition is never true, so this runs events for the full 20 ms and gives a job that
  // wrongly started the chance to show it.
  processEventsUntil([] { return false; }, 20ms);
  EXPECT_FALSE(second.started);

  first.released.set(true);
  ASSERT_EVENTUALLY(second.started);
  second.released.set(true);
  ASSERT_EVENTUALLY(a->done && b->done);
  EXPECT_EQ(a->value, std::optional<std::optional<int>>(1));
  EXPECT_EQ(b->value, std::optional<std::optional<int>>(2));
}

TEST_F(MpvGuardTest, AJobThatGaveUpWaitingStillHoldsBackTheJobsBehindIt) {
  FakeTime time;
  HeldJob running{.value = 1};
  HeldJob gaveUp{.value = 2};
  HeldJob behind{.value = 3};
  auto a = start(MpvGuard::run<int>(running.job(), 4s));
  ASSERT_EVENTUALLY(running.started);
  auto b = start(MpvGuard::run<int>(gaveUp.job(), 4s));
  // Ends the wait of the second job, whose limit covers its time in the queue. The first job is
  // already running and is not ended by this.
  time.advance(4s);
  ASSERT_EVENTUALLY(b->done);
  // The outer optional is filled and the inner one is empty: the call returned normally, without a
  // result and without throwing.
  EXPECT_EQ(b->value, std::optional<std::optional<int>>(std::optional<int>()));
  EXPECT_FALSE(gaveUp.started);

  // Queued after the second job gave up, while the first still runs. If giving up simply freed the
  // place in the queue, this job would start beside the first.
  auto c = start(MpvGuard::run<int>(behind.job(), 4s));
  processEventsUntil([] { return false; }, 20ms);
  EXPECT_FALSE(behind.started);
  running.released.set(true);
  ASSERT_EVENTUALLY(behind.started);
  behind.released.set(true);
  ASSERT_EVENTUALLY(c->done);
  EXPECT_EQ(c->value, std::optional<std::optional<int>>(3));
  // Running out of time in the queue says nothing about the engine, so it must not mark it as
  // stuck.
  EXPECT_FALSE(MpvGuard::isStuck());
}

TEST_F(MpvGuardTest, ACommandThatTimesOutMarksTheEngineStuckForGood) {
  FakeTime time;
  auto job = []() -> QCoro::Task<int> {
    // The limit that matters here is the one on the command. Unlike a job that waited too long, a
    // command that does not answer marks the engine and throws.
    QCoro::Task<> hanging = MpvGuard::command(neverAnswers(), 4s);
    co_await std::move(hanging);
    co_return 1;
  };
  auto hung = start(MpvGuard::run<int>(job, 4s));
  processEventsUntil([] { return false; }, 20ms);
  EXPECT_FALSE(hung->done);
  time.advance(4s);
  ASSERT_EVENTUALLY(hung->done);
  EXPECT_TRUE(hung->failed);  // the time-out reaches the job's caller
  EXPECT_TRUE(MpvGuard::isStuck());

  // Refused at once from now on: the job does not even start.
  bool ran = false;
  auto refused = start(MpvGuard::run<int>([&ran]() -> QCoro::Task<int> {
                         ran = true;
                         co_return 2;
                       },
                                          4s));
  ASSERT_EVENTUALLY(refused->done);
  // Refusal is an empty answer and not an exception, so callers meet the time-out itself just
  // once.
  EXPECT_EQ(refused->value, std::optional<std::optional<int>>(std::optional<int>()));
  EXPECT_FALSE(ran);
}

// The probe's two readers, and what each was asked.
struct ProbeReaders {
  std::optional<VideoInfo> header;
  std::optional<VideoInfo> player;
  bool playerHangs = false;
  int playerCalls = 0;

  // Both readers capture this object, so it must outlive the probe it returns.
  MpvVideoProbe probe() {
    MpvVideoProbe::Settings settings;
    settings.headerReader = [this](const QString&) { return header; };
    settings.playerReader = [this](QString, milliseconds) -> QCoro::Task<std::optional<VideoInfo>> {
      // Counted before the possible hang, so a call that never answers is counted too.
      ++playerCalls;
      if (playerHangs) {
        QCoro::Task<> hanging = neverAnswers();
        co_await std::move(hanging);
      }
      co_return player;
    };
    return MpvVideoProbe(settings);
  }
};

VideoInfo videoInfo(std::optional<milliseconds> duration, std::optional<qint64> width, std::optional<qint64> height) {
  VideoInfo info;
  if (duration) info.duration = *duration;
  info.width = width;
  info.height = height;
  return info;
}

// A header that gives a size is final, even without a duration. Otherwise the player is asked once
// and fills the gaps: a header with 2 s and no size, and a player with 3 s and 320 by 240, give 2
// s and 320 by 240.
TEST_F(MpvGuardTest, TheProbeAsksThePlayerOnlyWhenTheHeaderGivesNoSize) {
  struct Case {
    const char* name;
    std::optional<VideoInfo> header;
    std::optional<VideoInfo> player;
    int playerCalls;
    std::optional<VideoInfo> expected;
  };
  const std::vector<Case> cases{
      {"header with size", videoInfo(1500ms, 1280, 720), videoInfo(9s, 1, 1), 0, videoInfo(1500ms, 1280, 720)},
      {"header size without duration", videoInfo(std::nullopt, 640, 480), std::nullopt, 0,
       videoInfo(std::nullopt, 640, 480)},
      {"header duration only", videoInfo(2s, std::nullopt, std::nullopt), videoInfo(3s, 320, 240), 1,
       videoInfo(2s, 320, 240)},
      {"header duration, player nothing", videoInfo(2s, std::nullopt, std::nullopt), std::nullopt, 1,
       videoInfo(2s, std::nullopt, std::nullopt)},
      {"no header", std::nullopt, videoInfo(3s, 320, 240), 1, videoInfo(3s, 320, 240)},
      {"nothing anywhere", std::nullopt, std::nullopt, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so playerCalls starts at 0.
    ProbeReaders readers{c.header, c.player};
    MpvVideoProbe probe = readers.probe();
    EXPECT_EQ(resultOf(probe.probe(QStringLiteral("/videos/clip"))), c.expected) << c.name;
    EXPECT_EQ(readers.playerCalls, c.playerCalls) << c.name;
  }
}

TEST_F(MpvGuardTest, AProbeOverTheOverallLimitGivesNothing) {
  FakeTime time;
  LogCapture logs;
  ProbeReaders readers{std::nullopt, videoInfo(1s, 2, 2), /*playerHangs=*/true};
  MpvVideoProbe probe = readers.probe();
  auto probing = start(probe.probe(QStringLiteral("/videos/clip.webm")));
  // One millisecond short of the limit, then exactly on it: 4999 + 1 = 5000 ms. The pair pins the
  // overall limit to 5 s from both sides.
  time.advance(4999ms);
  processEventsUntil([] { return false; }, 20ms);
  EXPECT_FALSE(probing->done);
  time.advance(1ms);
  ASSERT_EVENTUALLY(probing->done);
  EXPECT_EQ(probing->value, std::optional<std::optional<VideoInfo>>(std::optional<VideoInfo>()));
  EXPECT_TRUE(logs.contains(QStringLiteral("talvio.media"), 900,
                            QStringLiteral("video details did not arrive within the time allowed")));
}

// The real engine: libmpv reads what the header reader cannot.
class MpvVideoProbeEngineTest : public MpvGuardTest {
 protected:
  // This override hides the one in the base class, so it has to call it, or the guard would not be
  // reset first.
  void SetUp() override {
    MpvGuardTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
  }
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir_;
};

// A Matroska file has no MP4 boxes, so the header reader finds nothing and the answer has to come
// from the player.
TEST_F(MpvVideoProbeEngineTest, ProbesAVideoWithoutAnMp4Header) {
  const QString video = makeTestVideo(path("clip.mkv"), QStringLiteral("320x240"), 1.0);
  MpvVideoProbe probe;
  const std::optional<VideoInfo> info = resultOf(probe.probe(video), 10s);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->width, 320);
  EXPECT_EQ(info->height, 240);
  ASSERT_TRUE(info->duration.has_value());
  EXPECT_NEAR(std::chrono::duration<double>(*info->duration).count(), 1.0, 0.15);
}

TEST_F(MpvVideoProbeEngineTest, AnMp4WithAReadableHeaderMakesNoPlayer) {
  const QString video = makeTestVideo(path("clip.mp4"), QStringLiteral("160x120"), 0.5);
  int playerCalls = 0;
  MpvVideoProbe::Settings settings;
  // Just the player reader is replaced. The header reader keeps its default, so the real one is
  // under test.
  settings.playerReader = [&playerCalls](QString, milliseconds) -> QCoro::Task<std::optional<VideoInfo>> {
    ++playerCalls;
    co_return std::nullopt;
  };
  MpvVideoProbe probe(settings);
  const std::optional<VideoInfo> info = resultOf(probe.probe(video));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->width, 160);
  EXPECT_EQ(info->height, 120);
  // Exact, unlike the tolerance for the mkv file, because it is computed from the header's own
  // numbers.
  EXPECT_EQ(info->duration, std::optional<std::chrono::microseconds>(500ms));
  EXPECT_EQ(playerCalls, 0);
}

TEST_F(MpvVideoProbeEngineTest, WhatNoReaderUnderstandsGivesNothing) {
  LogCapture logs;
  const QString text = path("notes.webm");
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("This is not a video, whatever its name says.\n").repeated(50));
  }
  MpvVideoProbe probe;
  EXPECT_EQ(resultOf(probe.probe(text), 10s), std::nullopt);
  EXPECT_TRUE(logs.contains(QStringLiteral("talvio.media"), 900, QStringLiteral("video unreadable: ")));
  // The engine did answer, with a failure, so later videos may still use it.
  EXPECT_FALSE(MpvGuard::isStuck());
}

TEST_F(MpvVideoProbeEngineTest, GuardedPlayersDoNotOpenWhatAFileNames) {
  const QString video = makeTestVideo(path("clip.mkv"), QStringLiteral("160x120"), 0.5);
  const QString playlist = path("list.m3u");
  {
    QFile file(playlist);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\n" + video.toUtf8() + "\n");
  }
  // An ordinary player follows the playlist to the video...
  {
    // Sends sound to mpv's null output, so the test needs no audio device. The override ends with
    // this scope, before the guarded read.
    ScopedMpvOptionOverrides silent(std::map<QString, QString>{{QStringLiteral("ao"), QStringLiteral("null")}});
    auto player = newMpvPlayer();
    player->loadFile(playlist, {.play = false});
    // Proves that the playlist works and its video can be opened. Without this, the empty result
    // below could just mean a broken playlist.
    EXPECT_EVENTUALLY(player->duration() > std::chrono::microseconds::zero());
  }
  // ...a guarded one does not.
  EXPECT_EQ(resultOf(mpvVideoInfo(playlist, 4s), 10s), std::nullopt);
  EXPECT_EQ(MpvGuard::jobConfiguration().option(QStringLiteral("stream-lavf-o")),
            QStringLiteral("protocol_whitelist=[file,https,tls,tcp]"));
}

TEST_F(MpvVideoProbeEngineTest, OnceTheEngineIsStuckOnlyTheHeaderIsRead) {
  const QString mkv = makeTestVideo(path("clip.mkv"), QStringLiteral("160x120"), 0.5);
  const QString mp4 = makeTestVideo(path("clip.mp4"), QStringLiteral("160x120"), 0.5);
  {
    // The fake clock lives in this scope alone, so the two probes below run on real time.
    FakeTime time;
    auto job = []() -> QCoro::Task<int> {
      QCoro::Task<> hanging = MpvGuard::command(neverAnswers(), 4s);
      co_await std::move(hanging);
      co_return 1;
    };
    auto hung = start(MpvGuard::run<int>(job, 4s));
    time.advance(4s);
    ASSERT_EVENTUALLY(hung->done);
  }
  ASSERT_TRUE(MpvGuard::isStuck());
  MpvVideoProbe probe;
  // Without an MP4 header this file needs the player, which the guard now refuses, so nothing is
  // left to report.
  EXPECT_EQ(resultOf(probe.probe(mkv)), std::nullopt);
  // Reading the header does not go through the guard, so the MP4 file still gives its full answer.
  EXPECT_EQ(resultOf(probe.probe(mp4)), videoInfo(500ms, 160, 120));
}

}  // namespace
}  // namespace talvio
