#pragma once

// The message stack of the messages tests with the media layer on top: the
// media API repository against the dev backend and its storage server (its own
// origin), the staging area in a temporary cache folder, the memory cache and
// the outbox's attachment uploader, as the app wires them.

#include "features/media/application/media_sender.h"
#include "features/media/data/api_media_repository.h"
#include "features/media/data/app_media_staging.h"
#include "features/media/data/memory_media_cache.h"
#include "features/media/data/outbox_attachment_uploader.h"
#include "features/media/domain/image_compressor.h"
#include "features/media/domain/video_poster_maker.h"
#include "features/media/domain/video_probe.h"
#include "features/messages/data/api/dto/message_response_dto.h"
#include "features/messages/data/message_backend.h"
#include "features/messages/data/message_mappers.h"
#include "core/utils/reactive/stream_await.h"
#include "support/eventually.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace talvio::mediatest {

using messagestest::kChat;
using messagestest::kMe;

// A JPEG of the given size, solid colour.
inline QByteArray jpegOf(int width, int height, QColor color = Qt::darkCyan) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 80);
  return bytes;
}

// Posters as the video jobs make them: a small JPEG, or what the test says.
class FixedPosterMaker final : public VideoPosterMaker {
 public:
  QCoro::Task<std::optional<QByteArray>> posterOf(QString, std::optional<qint64>, std::optional<qint64>) override {
    ++made;
    // A member would be moved out by co_return.
    std::optional<QByteArray> made_poster = poster;
    co_return made_poster;
  }
  std::optional<QByteArray> poster = jpegOf(32, 18);
  int made = 0;
};

// What the video probe tells of every file, unless the test says nothing.
class FixedVideoProbe final : public VideoProbe {
 public:
  QCoro::Task<std::optional<VideoInfo>> probe(QString) override {
    std::optional<VideoInfo> told = info;
    co_return told;
  }
  std::optional<VideoInfo> info = VideoInfo{std::chrono::milliseconds(2500), 320, 180};
};

// Re-encodes photos as the sender stages them: the decoded picture written as
// JPEG (or PNG), or the failure of an unreadable one.
class ReencodingCompressor final : public ImageCompressor {
 public:
  QCoro::Task<Result<LocalFile>> compress(LocalFile picked, QString targetPath) override {
    QImage image(picked.path);
    if (image.isNull()) co_return Err{AppFailure::validation(QStringLiteral("image"), QStringLiteral("unreadable"))};
    const bool png = picked.mimeType == QLatin1String("image/png");
    if (!image.save(targetPath, png ? "PNG" : "JPEG")) {
      co_return Err{AppFailure::validation(QStringLiteral("image"), QStringLiteral("unreadable"))};
    }
    LocalFile written = picked;
    written.path = targetPath;
    const QString stem = picked.fileName.contains(QLatin1Char('.'))
                             ? picked.fileName.left(picked.fileName.lastIndexOf(QLatin1Char('.')))
                             : picked.fileName;
    written.fileName = stem + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    written.mimeType = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    written.sizeBytes = QFileInfo(targetPath).size();
    written.width = image.width();
    written.height = image.height();
    co_return Ok{written};
  }
};

class MediaBackendTest : public messagestest::MessageBackendTest {
 protected:
  void SetUp() override {
    makeUploader = [this]() -> std::shared_ptr<AttachmentUploader> {
      media = makeMedia(uploadStorage);
      OutboxAttachmentUploader::Inputs inputs;
      inputs.media = media;
      inputs.outbox = outbox;
      inputs.memory = memory;
      inputs.online = online;
      inputs.staging = staging;
      inputs.retry = [this](QString clientId) -> QCoro::Task<> {
        ++retries;
        if (!repository) co_return;
        auto first = firstOf(repository->retry(clientId));
        try {
          co_await std::move(first);
        } catch (const StreamEndedError&) {
        }
      };
      uploader = OutboxAttachmentUploader::create(std::move(inputs));
      return uploader;
    };
    messagestest::MessageBackendTest::SetUp();
    sender->start();
  }

  void TearDown() override {
    if (uploader) uploader->dispose();
    if (media) media->dispose();
    if (annaMedia) annaMedia->dispose();
    messagestest::MessageBackendTest::TearDown();
  }

  // The app goes away mid-flight and starts again over the same store and
  // staged files: the old uploader's transfers end with it.
  void restartApp() {
    if (uploader) uploader->dispose();
    if (media) media->dispose();
    restart();
    sender->start();
  }

  std::shared_ptr<ApiMediaRepository> makeMedia(MediaStorageClient::Options storage = {}) {
    ApiMediaRepository::Inputs inputs;
    inputs.api = client;
    inputs.posters = posterMaker ? posterMaker : posters;
    inputs.storage = storage;
    return ApiMediaRepository::create(std::move(inputs));
  }

  MediaSender makeSender(bool mixedAlbums = false) {
    MediaSender::Inputs inputs;
    inputs.messages = repository;
    inputs.staging = staging;
    inputs.compressor = compressor;
    inputs.probe = probe;
    inputs.mixedAlbums = mixedAlbums;
    inputs.temporaryDirectory = picked.path();
    return MediaSender(std::move(inputs));
  }

  // A picked file of these bytes.
  LocalFile pickedFile(const QString& name, const QByteArray& bytes, const QString& mime) {
    LocalFile file;
    file.path = picked.filePath(name);
    QFile out(file.path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    file.fileName = name;
    file.mimeType = mime;
    file.sizeBytes = bytes.size();
    return file;
  }

  // The stored row of a message once the repository has written it.
  std::optional<Message> storedRow(const QString& clientId) {
    std::optional<Message> stored;
    processEventsUntil([&] { return (stored = row(clientId)).has_value(); }, std::chrono::seconds(10));
    EXPECT_TRUE(stored) << clientId.toStdString();
    return stored;
  }

  nlohmann::json storageLog() { return server().control("GET", QStringLiteral("/control/storage")); }
  int storageRequests(const QString& method) {
    int count = 0;
    const nlohmann::json log = storageLog();
    for (const auto& r : log["requests"]) count += r["method"] == method.toStdString() ? 1 : 0;
    return count;
  }
  void scriptStorage(const nlohmann::json& script) { server().control("POST", "/control/storage/script", script); }

  // The other member of the chat, signed in on a client of their own.
  void signInAnna() {
    const QString token = server().createSession(QStringLiteral("user-anna"));
    waitForTask(annaSessions->save(Session{QStringLiteral("user-anna"), "s2", token, "", QDateTime::currentDateTimeUtc()}));
    auto identities = std::make_shared<DeviceIdentityStore>(
        annaSecure, std::make_shared<PluginDeviceDescriber>(QStringLiteral("linux")), secureRandom16,
        QStringLiteral("linux"));
    auto headers =
        std::make_shared<ClientHeaders>([identities] { return identities->read(); }, messagestest::testVersion);
    annaClient = std::make_shared<ApiClient>(server().baseUrl(), std::make_shared<ChatsGone>(), headers,
                                             std::make_shared<ApiConnectionMonitor>(Clock::current()),
                                             std::make_shared<SessionRevocations>(),
                                             std::make_shared<AuthInterceptor>(annaSessions));
    ApiMediaRepository::Inputs inputs;
    inputs.api = annaClient;
    annaMedia = ApiMediaRepository::create(std::move(inputs));
  }

  // The chat's newest messages as the other member's app reads them.
  QList<Message> annaThread(const QString& chatId = kChat) {
    auto read = [](const ApiResponse& response) {
      QList<MessageResponseDto> page;
      for (const auto& item : response.body()) page.append(MessageResponseDto::fromJson(Json(item)));
      return page;
    };
    const auto answer = wait(annaClient->get(QStringLiteral("/api/v1/mobile/chats/") + chatId + "/messages",
                                             std::move(read)));
    QList<Message> messages;
    if (!answer.ok()) return messages;
    for (const MessageResponseDto& dto : answer.ok()->value) {
      if (auto message = messageFromDto(dto, chatId)) messages.append(*message);
    }
    return messages;
  }

  // The original bytes of an attachment, downloaded by the other member.
  std::optional<QByteArray> annaDownload(const Attachment& attachment,
                                         MediaVariant variant = MediaVariant::original) {
    for (const DownloadProgress& event : drain(annaMedia->download(attachment, variant))) {
      if (const auto* done = std::get_if<DownloadDone>(&event)) return done->bytes;
    }
    return std::nullopt;
  }

  std::shared_ptr<InMemorySecureStore> annaSecure = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<ApiSessionStore> annaSessions = std::make_shared<ApiSessionStore>(annaSecure);
  std::shared_ptr<ApiClient> annaClient;
  std::shared_ptr<ApiMediaRepository> annaMedia;

  QTemporaryDir cacheDir;
  QTemporaryDir picked;
  std::shared_ptr<AppMediaStaging> staging =
      std::make_shared<AppMediaStaging>([dir = cacheDir.path()] { return dir; });
  std::shared_ptr<MemoryMediaCache> memory = std::make_shared<MemoryMediaCache>();
  std::shared_ptr<FixedPosterMaker> posters = std::make_shared<FixedPosterMaker>();
  // The uploads' poster maker when set before SetUp (else `posters`).
  std::shared_ptr<VideoPosterMaker> posterMaker;
  std::shared_ptr<FixedVideoProbe> probe = std::make_shared<FixedVideoProbe>();
  std::shared_ptr<ReencodingCompressor> compressor = std::make_shared<ReencodingCompressor>();
  std::shared_ptr<ApiMediaRepository> media;
  // The storage client of the app's uploads, when set before SetUp.
  MediaStorageClient::Options uploadStorage{};
  std::shared_ptr<OutboxAttachmentUploader> uploader;
  int retries = 0;
};

}  // namespace talvio::mediatest
