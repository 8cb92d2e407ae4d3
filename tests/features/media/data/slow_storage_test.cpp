// Storage over links users have: a slow one that keeps moving, one that stops
// and one that only trickles, made by the dev storage server's throttle and
// stall.

#include "features/media/media_backend.h"

#include <random>

namespace talvio::mediatest {
namespace TALVIO_FILE_LOCAL {

class SlowStorageTest : public MediaBackendTest {
 protected:
  void TearDown() override {
    server().control("POST", "/control/storage/throttle", {{"bytesPerSecond", 0}});
    server().control("POST", "/control/storage/stall", nlohmann::json::object());
    MediaBackendTest::TearDown();
  }

  // Bytes that no codec shrinks, `size` of them.
  LocalFile noise(const QString& name, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char& b : bytes) b = char(random() & 0xff);
    return pickedFile(name, bytes, QStringLiteral("application/octet-stream"));
  }

  static StorageTimeouts pauses(std::chrono::milliseconds quiet, qint64 slowest = 16 * 1024) {
    StorageTimeouts limits;
    limits.connect = std::chrono::seconds(2);
    limits.send = quiet;
    limits.receive = quiet;
    limits.slowestBytesPerSecond = slowest;
    return limits;
  }

  std::shared_ptr<ApiMediaRepository> repositoryWith(StorageTimeouts limits) {
    MediaStorageClient::Options options;
    options.timeouts = limits;
    auto made = makeMedia(options);
    made_.push_back(made);
    return made;
  }

  void throttle(qint64 bytesPerSecond) {
    server().control("POST", "/control/storage/throttle", {{"bytesPerSecond", bytesPerSecond}});
  }

  static std::optional<AppFailure> failureOf(const QList<UploadProgress>& events) {
    if (events.isEmpty()) return AppFailure::unknown(QStringLiteral("no event"));
    if (const auto* failed = std::get_if<UploadFailed>(&events.last())) return failed->failure;
    return std::nullopt;
  }

  std::vector<std::shared_ptr<ApiMediaRepository>> made_;

 public:
  ~SlowStorageTest() override {
    for (auto& m : made_) m->dispose();
  }
};

TEST_F(SlowStorageTest, ASlowLinkThatKeepsMovingFinishesLongAfterTheQuietLimit) {
  // 3 MB at 500 KB/s takes six seconds; no pause reaches three. The system's
  // buffers take a good part of the body at once, so the last seconds pass
  // with nothing to show until storage answers.
  const LocalFile file = noise(QStringLiteral("big.bin"), 3'000'000);
  auto media = repositoryWith(pauses(std::chrono::seconds(3)));
  throttle(500'000);
  const QList<UploadProgress> events = drain(media->upload(file, UploadPurpose::file), std::chrono::seconds(60));
  ASSERT_FALSE(failureOf(events)) << toString(events.last()).toStdString();
  const auto* done = std::get_if<UploadDone>(&events.last());
  ASSERT_TRUE(done);

  // And back the same way: a download at that pace finishes whole.
  std::optional<QByteArray> bytes;
  for (const DownloadProgress& event :
       drain(media->download(done->attachment, MediaVariant::original), std::chrono::seconds(60))) {
    if (const auto* got = std::get_if<DownloadDone>(&event)) bytes = got->bytes;
  }
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 3'000'000);
}

TEST_F(SlowStorageTest, ALinkThatStopsEndsAsANetworkFailureAfterItsQuietLimit) {
  // More than the system's buffers take: the upload stops while it sends.
  const LocalFile file = noise(QStringLiteral("stuck.bin"), 6'000'000);
  auto media = repositoryWith(pauses(std::chrono::seconds(2), 1'000'000));
  server().control("POST", "/control/storage/stall", {{"method", "PUT"}, {"afterBytes", 200'000}});
  const QList<UploadProgress> events = drain(media->upload(file, UploadPurpose::file), std::chrono::seconds(60));
  EXPECT_EQ(failureOf(events), AppFailure::network());

  // A download that stops halfway ends the same way.
  server().control("POST", "/control/storage/stall", nlohmann::json::object());
  const Attachment stored = [&] {
    for (const UploadProgress& e : drain(media->upload(noise(QStringLiteral("ok.bin"), 400'000), UploadPurpose::file))) {
      if (const auto* done = std::get_if<UploadDone>(&e)) return done->attachment;
    }
    return Attachment{};
  }();
  ASSERT_FALSE(stored.id.isEmpty());
  server().control("POST", "/control/storage/stall", {{"method", "GET"}, {"afterBytes", 100'000}});
  std::optional<AppFailure> downloadFailure;
  for (const DownloadProgress& event :
       drain(media->download(stored, MediaVariant::original), std::chrono::seconds(60))) {
    if (const auto* failed = std::get_if<DownloadFailed>(&event)) downloadFailure = failed->failure;
  }
  EXPECT_EQ(downloadFailure, AppFailure::network());
}

TEST_F(SlowStorageTest, ATrickleEndsAtTheDeadlineItsSizeAllows) {
  // Never quiet for three seconds, yet 1 MB at 100 KB/s needs ten: with the
  // slowest pace allowed at 1 MB/s the whole upload may take 2 + 3 + 1 s.
  const LocalFile file = noise(QStringLiteral("trickle.bin"), 1'000'000);
  auto media = repositoryWith(pauses(std::chrono::seconds(3), 1'000'000));
  throttle(100'000);
  const QList<UploadProgress> events = drain(media->upload(file, UploadPurpose::file), std::chrono::seconds(60));
  EXPECT_EQ(failureOf(events), AppFailure::network());
  const nlohmann::json log = storageLog();
  ASSERT_FALSE(log["requests"].empty());
  const qint64 got = log["requests"].back()["receivedBytes"].get<qint64>();
  EXPECT_GT(got, 0);
  EXPECT_LT(got, 1'000'000);
}

TEST(StorageTimeoutsTest, TheWholeLimitGrowsWithTheSize) {
  StorageTimeouts limits;
  EXPECT_EQ(limits.overallFor(0), std::chrono::milliseconds(135'000));
  // 100 MiB at the slowest pace of 16 KiB/s: 6,400 s more.
  EXPECT_EQ(limits.overallFor(104'857'600), std::chrono::milliseconds(135'000 + 6'400'000));
  limits.slowestBytesPerSecond = 0;
  EXPECT_GT(limits.overallFor(10), limits.overallFor(0));
}

}  // namespace
}  // namespace talvio::mediatest
