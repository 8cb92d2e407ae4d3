/*
 * Drives the media repository end to end against a test API server and a separate storage origin.
 * An upload asks the API for a media id and a signed address and then sends the bytes to storage;
 * a download resolves a signed address through the API, or from the repository's cache, and
 * fetches from storage. Tests script storage's next answers or change its control settings, act,
 * and then read back the events and the request logs of both sides. Because those logs and the
 * address cache build up within a test, clearing, forgetting and counting have to happen in the
 * order written.
 */
#include "features/media/media_backend.h"
#include "features/media/presentation/media_actions.h"
#include "support/log_capture.h"

namespace talvio::mediatest {
namespace TALVIO_FILE_LOCAL {

// Turns the repository's event streams into plain values, so that a test can compare one outcome.
// The helpers add to what the base fixture supplies, such as `media`, `client`, `posters` and
// `memory`.
class ApiMediaRepositoryTest : public MediaBackendTest {
 protected:
  // The side sets the pixel size and with it the bytes, while name and type stay the same. Tests
  // that need several different photos vary the side.
  LocalFile photo(int side = 64) {
    return pickedFile(QStringLiteral("photo.jpg"), jpegOf(side, side), QStringLiteral("image/jpeg"));
  }

  // Uploads and gives the events; the last is the outcome.
  QList<UploadProgress> upload(const LocalFile& file, UploadPurpose purpose) {
    return drain(media->upload(file, purpose));
  }

  // Uses EXPECT because ASSERT cannot return from a function that gives a value. A failed upload
  // is therefore recorded, and the test goes on with an empty attachment.
  Attachment uploaded(const LocalFile& file, UploadPurpose purpose = UploadPurpose::photo) {
    const QList<UploadProgress> events = upload(file, purpose);
    const auto* done = events.isEmpty() ? nullptr : std::get_if<UploadDone>(&events.last());
    EXPECT_TRUE(done) << (events.isEmpty() ? std::string("no event") : toString(events.last()).toStdString());
    return done ? done->attachment : Attachment{};
  }

  // A stream that ends without any event becomes a failure here, so that callers never take the
  // last element of an empty list.
  DownloadProgress outcomeOf(Stream<DownloadProgress> stream) {
    const QList<DownloadProgress> events = drain(std::move(stream));
    if (events.isEmpty()) return DownloadFailed{AppFailure::unknown(QStringLiteral("no event"))};
    return events.last();
  }

  // Gives nullopt for a finished or running download. Comparing that with an expected failure then
  // fails the test in the normal way.
  static std::optional<AppFailure> failureOf(const DownloadProgress& event) {
    if (const auto* failed = std::get_if<DownloadFailed>(&event)) return failed->failure;
    return std::nullopt;
  }
};

TEST_F(ApiMediaRepositoryTest, APhotoGoesToItsOwnStorageOriginWithExactlyTheNamedHeaders) {
  LogCapture logs;
  const LocalFile file = photo();
  const QList<UploadProgress> events = upload(file, UploadPurpose::photo);
  // At least the starting event and the outcome. How many progress events come between them
  // depends on the transfer, so the exact number is left open.
  ASSERT_GE(events.size(), 2);
  EXPECT_EQ(events.first(), UploadProgress(UploadInProgress{0, file.sizeBytes}));
  const auto* done = std::get_if<UploadDone>(&events.last());
  ASSERT_TRUE(done) << toString(events.last()).toStdString();
  EXPECT_TRUE(done->attachment.id.startsWith(QStringLiteral("media-")));
  // The finished attachment is known by its id alone. Signed addresses expire, so one is resolved
  // when a download needs it.
  EXPECT_TRUE(done->attachment.url.isEmpty());
  EXPECT_EQ(done->attachment.sizeBytes, file.sizeBytes);

  const nlohmann::json storage = storageLog();
  ASSERT_EQ(storage["requests"].size(), 1u);
  const auto& put = storage["requests"][0];
  EXPECT_EQ(put["method"], "PUT");
  EXPECT_EQ(put["status"], 200);
  EXPECT_EQ(put["headers"]["content-type"], "image/jpeg");
  EXPECT_EQ(put["headers"]["content-length"], std::to_string(file.sizeBytes));
  // These three headers belong to the conversation with the API. Storage is another origin and
  // must not receive the session or the device id; the signed address is what admits the request.
  EXPECT_FALSE(put["headers"].contains("authorization"));
  EXPECT_FALSE(put["headers"].contains("x-device-id"));
  EXPECT_FALSE(put["headers"].contains("cookie"));
  // The API's host is not storage's: the bytes never went through the API.
  EXPECT_NE(storage["origin"].get<std::string>(), server().baseUrl().toStdString());
  // A signed address works for whoever holds it until it expires, so its signature must not show
  // up in the logs. This is checked again after the download, which uses another address.
  EXPECT_TRUE(logs.nowhereContains(QStringLiteral("sig=")));

  // Downloaded again through a signed address of its own: the same bytes.
  const DownloadProgress back = outcomeOf(media->download(done->attachment, MediaVariant::original));
  ASSERT_TRUE(std::holds_alternative<DownloadDone>(back));
  QFile original(file.path);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(std::get<DownloadDone>(back).bytes, original.readAll());
  EXPECT_TRUE(logs.nowhereContains(QStringLiteral("sig=")));
}

TEST_F(ApiMediaRepositoryTest, LimitsAndMissingVideoFactsStopAnUploadBeforeAnyRequest) {
  struct Case {
    const char* name;
    LocalFile file;
    UploadPurpose purpose;
    AppFailure failure;
  };
  LocalFile big = photo();
  // Only the declared size changes; the file on disk is still a small JPEG. The limit of 10 * 1024
  // * 1024 = 10,485,760 is thus checked against `sizeBytes`, without reading the file.
  big.sizeBytes = 10'485'761;
  LocalFile video = pickedFile(QStringLiteral("v.mp4"), "video", QStringLiteral("video/mp4"));
  // Width and height are set and the duration is left out, so the missing length is the one fact
  // that can cause the refusal.
  video.width = 320;
  video.height = 180;
  const std::vector<Case> cases{
      {"a photo one byte over 10 MiB", big, UploadPurpose::photo, AppFailure::fileTooLarge(10'485'760)},
      {"a voice message one byte over 10 MiB", big, UploadPurpose::voice, AppFailure::fileTooLarge(10'485'760)},
      {"a video without its length", video, UploadPurpose::video,
       AppFailure::validation(QStringLiteral("video"), QStringLiteral("unreadable"))},
  };
  // Empties the request log, so that the checks for no POST below cover just the uploads of this
  // test.
  server().control("POST", "/control/requests/clear");
  for (const Case& c : cases) {
    const QList<UploadProgress> events = upload(c.file, c.purpose);
    // Exactly one event: the refusal comes even before the progress event at 0 bytes.
    ASSERT_EQ(events.size(), 1) << c.name;
    EXPECT_EQ(events[0], UploadProgress(UploadFailed{c.failure})) << c.name;
  }
  EXPECT_TRUE(server().requests(QStringLiteral("POST"), QStringLiteral("/api/v1/mobile/media")).empty());

  // With the length known, the video itself passes and the poster is checked next. 1,048,577 is
  // one byte over 1 MiB.
  video.duration = std::chrono::seconds(2);
  posters->poster = QByteArray(1'048'577, 'p');
  EXPECT_EQ(upload(video, UploadPurpose::video).last(),
            UploadProgress(UploadFailed{AppFailure::validation(QStringLiteral("poster"), QStringLiteral("too_large"))}));
  posters->poster.reset();
  EXPECT_EQ(upload(video, UploadPurpose::video).last(),
            UploadProgress(UploadFailed{AppFailure::validation(QStringLiteral("poster"), QStringLiteral("missing"))}));
  // The log was not cleared after the loop, so this covers the three cases above and both poster
  // failures.
  EXPECT_TRUE(server().requests(QStringLiteral("POST"), QStringLiteral("/api/v1/mobile/media")).empty());
}

TEST_F(ApiMediaRepositoryTest, AVideoGoesWithItsPosterAndItsThumbnailIsThePoster) {
  LocalFile video = pickedFile(QStringLiteral("clip.mp4"), QByteArray(4096, 'v'), QStringLiteral("video/mp4"));
  video.width = 320;
  video.height = 180;
  // The content is just filler, so the facts a video needs are set by hand. Without a duration the
  // upload would end in a validation failure.
  video.duration = std::chrono::milliseconds(2500);
  const Attachment sent = uploaded(video, UploadPurpose::video);
  const nlohmann::json storage = storageLog();
  // One object for the video and one for its poster. The poster is sent second, which is why the
  // checks below look at request 1.
  ASSERT_EQ(storage["objects"].size(), 2u);
  EXPECT_EQ(storage["requests"][1]["headers"]["content-type"], "image/jpeg");
  // The poster's declared length is its own, not the 4096 bytes of the video.
  EXPECT_EQ(storage["requests"][1]["headers"]["content-length"], std::to_string(posters->poster->size()));

  // Only the poster is fetched for the thumbnail.
  const DownloadProgress thumbnail = outcomeOf(media->download(sent, MediaVariant::thumbnail));
  ASSERT_TRUE(std::holds_alternative<DownloadDone>(thumbnail));
  EXPECT_EQ(std::get<DownloadDone>(thumbnail).bytes, *posters->poster);
}

TEST_F(ApiMediaRepositoryTest, AVideoWithoutAPosterIsNeverDownloadedWholeForItsThumbnail) {
  // Stored without a poster (as a file), shown as a video.
  const Attachment plain = uploaded(pickedFile(QStringLiteral("plain.mp4"), "data", QStringLiteral("video/mp4")),
                                    UploadPurpose::file);
  Attachment asVideo = plain;
  asVideo.mimeType = QStringLiteral("video/mp4");
  // Taken after the upload and compared after the download, so that the check does not depend on
  // earlier storage traffic.
  const int before = storageRequests(QStringLiteral("GET"));
  const DownloadProgress thumbnail = outcomeOf(media->download(asVideo, MediaVariant::thumbnail));
  // The missing thumbnail is reported as not found. Falling back to the original would fetch a
  // whole video just to show a preview.
  EXPECT_EQ(failureOf(thumbnail), AppFailure::notFound());
  EXPECT_EQ(storageRequests(QStringLiteral("GET")), before);
}

TEST_F(ApiMediaRepositoryTest, AnExpiredAddressIsRenewedOnceAndASecondRefusalIsForbidden) {
  const Attachment sent = uploaded(photo());
  // Once the message carries it, the other member may fetch it too.
  ASSERT_TRUE(std::holds_alternative<DownloadDone>(outcomeOf(media->download(sent, MediaVariant::original))));
  // Cleared after the first download: the signed address stays in the repository's cache, while
  // the count of `/url` requests starts again at 0.
  server().control("POST", "/control/requests/clear");
  server().control("POST", "/control/storage/expire");
  // The cached address now answers 403: a fresh one is asked for, once.
  ASSERT_TRUE(std::holds_alternative<DownloadDone>(outcomeOf(media->download(sent, MediaVariant::original))));
  const QString urlPath = QStringLiteral("/api/v1/mobile/media/") + sent.id + QStringLiteral("/url");
  EXPECT_EQ(server().requests(QStringLiteral("GET"), urlPath).size(), 1u);

  // Two refusals are scripted: the first meets the cached address, the second the renewed one. A
  // further renewal would raise the count from 1 to 3 instead of 2.
  scriptStorage({{"method", "GET"}, {"status", 403}, {"times", 2}});
  EXPECT_EQ(failureOf(outcomeOf(media->download(sent, MediaVariant::original))), AppFailure::forbidden());
  EXPECT_EQ(server().requests(QStringLiteral("GET"), urlPath).size(), 2u);

  // A 404 is not renewed.
  scriptStorage({{"method", "GET"}, {"status", 404}});
  EXPECT_EQ(failureOf(outcomeOf(media->download(sent, MediaVariant::original))), AppFailure::notFound());
  // The count stays at 2, so this download used the address already in the cache, and the 404 did
  // not cause another request for one.
  EXPECT_EQ(server().requests(QStringLiteral("GET"), urlPath).size(), 2u);
}

TEST_F(ApiMediaRepositoryTest, ASavedOriginalIsStreamedIntoItsFileAndAFailedSaveLeavesNone) {
  // Larger than the read buffer, so the file is written in several pieces.
  QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes (0, 131, 11, ...), which does not line up with buffers
  // whose size is a power of two. A lost, doubled or swapped piece therefore shows up in the
  // comparison.
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) % 251);
  const LocalFile file = pickedFile(QStringLiteral("report.bin"), bytes, QStringLiteral("application/octet-stream"));
  const Attachment sent = uploaded(file, UploadPurpose::file);
  const QString target = picked.filePath(QStringLiteral("saved.bin"));

  const Result<void> saved = wait(saveAttachmentTo(media, memory, sent, target));
  ASSERT_TRUE(saved.ok()) << saved.toString().toStdString();
  QFile out(target);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll(), bytes);
  // Streamed to the file, never kept in memory on the way.
  EXPECT_FALSE(memory->read(sent, MediaVariant::original));
  out.close();

  // A download that fails leaves neither the file nor a part of it.
  const QString failedTarget = picked.filePath(QStringLiteral("failed.bin"));
  // The upload is already done, so the scripted 500 meets the GET of the save that follows.
  scriptStorage({{"method", "GET"}, {"status", 500}});
  EXPECT_TRUE(wait(saveAttachmentTo(media, memory, sent, failedTarget)).err());
  EXPECT_FALSE(QFile::exists(failedTarget));
  // Nor does one into a folder that is not there.
  EXPECT_TRUE(wait(saveAttachmentTo(media, memory, sent, picked.filePath(QStringLiteral("none/x.bin")))).err());
}

TEST_F(ApiMediaRepositoryTest, StorageAnswersMapToFailuresWithThePurposesOwnLimit) {
  const LocalFile file = photo();
  struct Case {
    const char* name;
    nlohmann::json script;
    AppFailure failure;
  };
  const std::vector<Case> cases{
      {"a gateway without a code", {{"method", "PUT"}, {"status", 503}, {"rawBody", "busy"}}, AppFailure::network()},
      {"too large for a photo", {{"method", "PUT"}, {"status", 413}}, AppFailure::fileTooLarge(10'485'760)},
      {"refused", {{"method", "PUT"}, {"status", 401}}, AppFailure::forbidden()},
      {"a dropped connection", {{"method", "PUT"}, {"drop", true}, {"times", 4}}, AppFailure::network()},
  };
  // Each answer is scripted just before its own upload. Only the last event is compared, since
  // progress may be reported before storage answers.
  for (const Case& c : cases) {
    scriptStorage(c.script);
    EXPECT_EQ(upload(file, UploadPurpose::photo).last(), UploadProgress(UploadFailed{c.failure})) << c.name;
  }
  // The same bare 413 as for the photo, now with 104,857,600 bytes (100 MiB) in the failure. The
  // answer names no limit, so the figure has to come from the purpose.
  scriptStorage({{"method", "PUT"}, {"status", 413}});
  LocalFile document = pickedFile(QStringLiteral("a.pdf"), "pdf", QStringLiteral("application/pdf"));
  EXPECT_EQ(upload(document, UploadPurpose::file).last(),
            UploadProgress(UploadFailed{AppFailure::fileTooLarge(104'857'600)}));
}

TEST_F(ApiMediaRepositoryTest, SignedAddressesAreCachedUntilAMinuteBeforeTheyExpireAndStayBounded) {
  const Attachment first = uploaded(photo(16));
  const QString urlPath = QStringLiteral("/api/v1/mobile/media/") + first.id + QStringLiteral("/url");
  ASSERT_TRUE(wait(media->resolveDownload(first)).ok());
  ASSERT_TRUE(wait(media->resolveDownload(first)).ok());
  EXPECT_EQ(server().requests(QStringLiteral("GET"), urlPath).size(), 1u);
  // Forgetting the id makes the next resolve ask the API again, which takes the count from 1 to 2.
  media->forgetUrls({first.id});
  ASSERT_TRUE(wait(media->resolveDownload(first)).ok());
  EXPECT_EQ(server().requests(QStringLiteral("GET"), urlPath).size(), 2u);

  // Addresses valid for 59 s are never reused.
  server().control("POST", "/control/storage/lifetime", {{"ms", 59000}});
  // The address cached above has a longer lifetime and would still be reused, so it must go before
  // the new lifetime can be seen.
  media->forgetUrls({first.id});
  ASSERT_TRUE(wait(media->resolveDownload(first)).ok());
  ASSERT_TRUE(wait(media->resolveDownload(first)).ok());
  // Both resolves asked again, from 2 to 4: with 59 s left, an address is already inside the last
  // minute when it arrives.
  EXPECT_EQ(server().requests(QStringLiteral("GET"), urlPath).size(), 4u);

  // Bounded: a small cache keeps only the most recent ones, and drops expired ones.
  server().control("POST", "/control/storage/lifetime", {{"ms", 600000}});
  // A second repository over the same API client but with a cache of its own, limited to two
  // addresses.
  ApiMediaRepository::Inputs bounded;
  bounded.api = client;
  bounded.maxCachedUrls = 2;
  auto small = ApiMediaRepository::create(std::move(bounded));
  QList<Attachment> many;
  for (int i = 0; i < 4; ++i) many.append(uploaded(photo(8 + i)));
  // Four different ids go through a cache of two, so two addresses have to be dropped on the way.
  for (const Attachment& a : many) ASSERT_TRUE(wait(small->resolveDownload(a)).ok());
  EXPECT_EQ(small->cachedUrlCount(), 2);
  small->dispose();
}

TEST_F(ApiMediaRepositoryTest, IdsAreOnePathSegmentAndEmptyOnesAreNeverAsked) {
  server().control("POST", "/control/requests/clear");
  // As a path segment, an empty id or one made of dots would be lost or change the path when the
  // address is normalised. They end as not found without a request.
  for (const char* id : {"", ".", ".."}) {
    Attachment a;
    a.id = QString::fromLatin1(id);
    a.mimeType = QStringLiteral("image/jpeg");
    EXPECT_EQ(failureOf(outcomeOf(media->download(a, MediaVariant::original))), AppFailure::notFound()) << id;
  }
  Attachment sneaky;
  sneaky.id = QStringLiteral("../users/me");
  sneaky.mimeType = QStringLiteral("image/jpeg");
  EXPECT_EQ(failureOf(outcomeOf(media->download(sneaky, MediaVariant::original))), AppFailure::notFound());
  const nlohmann::json seen = server().requests(QStringLiteral("GET"));
  // The one GET belongs to the id with slashes; the three ids in the loop left nothing in the log.
  ASSERT_EQ(seen.size(), 1u);
  // One segment, its slashes encoded: never another path of the API.
  EXPECT_EQ(seen[0]["path"], "/api/v1/mobile/media/..%2Fusers%2Fme/url");
}

TEST_F(ApiMediaRepositoryTest, DownloadsAreCappedPerPurposeAndEndEarly) {
  const Attachment sent = uploaded(photo(256));
  Attachment asThumbnail = sent;
  // A poster may be 1 MiB at most: a video's thumbnail of more is refused
  // from its declared length.
  Attachment video = sent;
  video.mimeType = QStringLiteral("video/mp4");
  // The limit depends on both type and variant: the same attachment is allowed 10 MiB for a
  // photo's thumbnail and 100 MiB for its original.
  EXPECT_LE(downloadLimitOf(video, MediaVariant::thumbnail), 1'048'576);
  EXPECT_EQ(downloadLimitOf(asThumbnail, MediaVariant::thumbnail), 10'485'760);
  EXPECT_EQ(downloadLimitOf(sent, MediaVariant::original), 104'857'600);

  MediaStorageClient client({});
  const QUrl address = wait(media->resolveDownload(sent)).ok()->value;
  // The storage client is used directly with a limit of 100 bytes, far below the size of a 256 x
  // 256 JPEG.
  const StorageOutcome cut = wait(client.download(address, 100, {}, std::nullopt));
  EXPECT_TRUE(cut.tooLarge);
  EXPECT_FALSE(cut.succeeded());
  // No partial body is handed over, so a cut download cannot be taken for a short but complete
  // one.
  EXPECT_TRUE(cut.body.isEmpty());
  EXPECT_EQ(storageFailureOf(cut, 100), AppFailure::fileTooLarge(100));
}

TEST_F(ApiMediaRepositoryTest, OnlyAllowedStorageAddressesAndHeadersAreUsed) {
  MediaStorageClient client({});
  // Plain http to a remote host, a local file, and an address that carries a user name and
  // password. Each is refused before a request is made.
  for (const char* address : {"http://media.example.invalid/o/x", "file:///etc/passwd",
                              "https://user:pw@127.0.0.1:1/o/x"}) {
    const StorageOutcome outcome = wait(client.download(QUrl(QString::fromLatin1(address)), 10, {}, std::nullopt));
    EXPECT_TRUE(outcome.refused) << address;
  }
  EXPECT_EQ(storageRequests(QStringLiteral("GET")), 0);

  // Header names come out in lower case, and names that belong to the HTTP layer itself are
  // dropped, which can leave an empty map. A name or value that cannot stand in a header, such as
  // one with a line break, gives nullopt for the whole set.
  const std::vector<std::pair<StringMap, std::optional<StringMap>>> cases{
      {{{"Content-Type", "image/png"}, {"x-amz-acl", "private"}},
       StringMap{{"content-type", "image/png"}, {"x-amz-acl", "private"}}},
      {{{"Host", "evil"}, {"Connection", "close"}, {"Transfer-Encoding", "chunked"}, {"Content-Length", "1"}},
       StringMap{}},
      {{{"x-a", "line\r\nInjected: 1"}}, std::nullopt},
      {{{"x-b", QString(QChar(0))}}, std::nullopt},
      {{{"bad name", "v"}}, std::nullopt},
  };
  for (const auto& [given, sent] : cases) EXPECT_EQ(storageHeadersToSend(given), sent);
}

TEST_F(ApiMediaRepositoryTest, ADisposedRepositoryEndsEveryTransferWithoutAnEvent) {
  const LocalFile file = photo();
  // The delay holds the PUT open long enough for the repository to be disposed of while the upload
  // is running.
  scriptStorage({{"method", "PUT"}, {"delayMs", 3000}});
  // Both variables are captured by reference and declared before the subscription, so they outlive
  // it when the test returns.
  QList<UploadProgress> events;
  bool ended = false;
  Subscription running =
      media->upload(file, UploadPurpose::photo).listen([&](const UploadProgress& e) { events.append(e); }, {}, [&] {
        ended = true;
      });
  // Waits until the transfer has started; disposing earlier would test a stream that had not
  // begun.
  ASSERT_EVENTUALLY(!events.isEmpty());
  media->dispose();
  ASSERT_EVENTUALLY(ended);
  // Neither a done nor a failed event may follow the disposal: the listener learns of the end only
  // through the closing callback.
  for (const UploadProgress& e : events) EXPECT_TRUE(std::holds_alternative<UploadInProgress>(e));

  // A stream requested after the disposal still has to end, or its listener would wait for good.
  QList<UploadProgress> later;
  bool laterEnded = false;
  Subscription after = media->upload(file, UploadPurpose::photo).listen(
      [&](const UploadProgress& e) { later.append(e); }, {}, [&] { laterEnded = true; });
  EXPECT_EVENTUALLY(laterEnded);
  EXPECT_TRUE(later.isEmpty());
}

}  // namespace
}  // namespace talvio::mediatest
