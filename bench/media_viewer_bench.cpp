// The video viewer's memory: a received 720p H.264 video opened in the media
// viewer and played for two seconds, then closed, five times over. Prints what
// the first opening loads for good (the media engine, the OpenGL driver), what
// an open viewer adds, what each later close keeps of it, and what openings 2
// to 5 keep together (target under 10 MB: each close gives back what it took).
// Needs an X server, where the viewer draws through OpenGL as on a desktop:
// run it under testing/with-xvfb, on a release build.

#include "core/di/provider_container.h"
#include "core/theme/talvio_style.h"
#include "core/utils/assets.h"
#include "core/utils/process_memory.h"
#include "core/utils/media/media_engine.h"
#include "core/widgets/tl_modal_route.h"
#include "features/media/application/chat_media_items.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_repository.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/media_viewers.h"
#include "features/media/presentation/viewer_pages.h"
#include "features/media/presentation/viewer_video_slot.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/application/current_user_provider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <vector>

using namespace talvio;

namespace {

// Storage that streams the one video from a file, as a download address would.
class VideoStorage final : public MediaRepository {
 public:
  explicit VideoStorage(QUrl video) : video_(std::move(video)) {}
  Stream<UploadProgress> upload(LocalFile, UploadPurpose, QList<double>) override { return {}; }
  Stream<DownloadProgress> download(Attachment, MediaVariant) override { return Stream<DownloadProgress>::never(); }
  Stream<DownloadProgress> downloadToFile(Attachment, QString) override { return {}; }
  QCoro::Task<Result<QUrl>> resolveDownload(Attachment) override { co_return Ok{video_}; }
  void forgetUrls(const QSet<QString>&) override {}

 private:
  QUrl video_;
};

// Resident memory, and the part of it that is the process's own (heap, stacks,
// anonymous maps) rather than pages of mapped files, which the kernel may drop.
struct Resident {
  double total = -1;
  double anonymous = -1;
};

Resident resident() {
  Resident out;
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return out;
  const auto mb = [](const QByteArray& line, int skip) { return line.mid(skip).trimmed().split(' ').first().toDouble() / 1024.0; };
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) out.total = mb(line, 6);
    if (line.startsWith("RssAnon:")) out.anonymous = mb(line, 8);
  }
  return out;
}

// What a phone sends: 1280 × 720 at 30 frames a second, H.264.
bool makeVideo(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start(
      QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
       QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=duration=8:size=1280x720:rate=30"),
       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
  return ffmpeg.waitForFinished(120'000) && ffmpeg.exitCode() == 0 && QFile::exists(path);
}

// Runs the event loop for `ms`, or until `done` holds.
template <typename Done>
bool spin(int ms, Done done) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    if (done()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

// What a running event loop does once a window has closed: deletes what it
// released, and lets the players' own threads finish.
void settle() {
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    spin(50, [] { return false; });
  }
}

}  // namespace

int main(int argc, char** argv) {
  // As the program does first.
  configureAllocator();
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fprintf(stderr, "media_viewer_bench: run it on an X server (testing/with-xvfb)\n");
    return 2;
  }
  registerBundledFonts();
  installTalvioLook(app);
  initialiseMediaEngine();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.mp4"));
  if (!makeVideo(path)) {
    std::fprintf(stderr, "media_viewer_bench: ffmpeg could not write a test video\n");
    return 2;
  }
  // No sound device is needed to measure the picture.
  ScopedMpvOptionOverrides quiet(std::map<QString, QString>{{QStringLiteral("ao"), QStringLiteral("null")}});

  Attachment video;
  video.id = QStringLiteral("clip");
  video.mimeType = QStringLiteral("video/mp4");
  video.width = 1280;
  video.height = 720;
  Message clip;
  clip.id = QStringLiteral("m1");
  clip.clientId = QStringLiteral("c1");
  clip.chatId = QStringLiteral("bench");
  clip.senderId = QStringLiteral("peer");
  clip.status = MessageStatus::sent;
  clip.sentAt = QDateTime::currentDateTimeUtc();
  clip.content = VideoContent{video, std::nullopt};

  ProviderContainer container(
      {mediaRepositoryProvider.overrideWithValue(
           std::shared_ptr<MediaRepository>(std::make_shared<VideoStorage>(QUrl::fromLocalFile(path)))),
       currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("me"))),
       chatPersonProvider.overrideWith(
           [](Ref&, const QString&) -> QCoro::Task<std::optional<Person>> { co_return std::nullopt; }),
       chatMediaItemsProvider.overrideWith(
           [clip](Ref&, const QString&) -> QCoro::Task<QList<Message>> { co_return QList<Message>{clip}; })});
  QWidget window;
  window.resize(1100, 760);
  window.show();
  settle();

  const Resident start = resident();
  const double before = start.total;
  std::vector<double> opened;
  std::vector<double> closed;
  std::vector<double> closedAnonymous;
  for (int run = 0; run < 5; ++run) {
    auto* viewer = qobject_cast<MediaViewerContent*>(openMediaViewer(&window, container, clip));
    auto* page = viewer ? qobject_cast<ViewerVideoPage*>(viewer->page()) : nullptr;
    if (!page || !spin(20'000, [page] { return page->isReady() || page->hasFailed(); }) || page->hasFailed()) {
      std::fprintf(stderr, "media_viewer_bench: the video did not open (%s)\n",
                   !page               ? "no video page"
                   : page->hasFailed() ? "it failed"
                                       : "no answer in 20 s");
      return 1;
    }
    const auto playback = viewer->videoSlot()->playbackOf(QStringLiteral("m1/clip"));
    if (playback) playback->play();
    spin(2'000, [] { return false; });
    opened.push_back(resident().total);
    TlModalRoute::closeFrom(viewer);
    settle();
    const Resident after = resident();
    closed.push_back(after.total);
    closedAnonymous.push_back(after.anonymous);
  }

  // The first opening loads what stays loaded (the media engine, the OpenGL
  // driver); every later one should give back all it took when it closes.
  const double loaded = closed.front() - before;
  double worstKept = 0;
  double openCost = 0;
  for (std::size_t i = 1; i < closed.size(); ++i) {
    worstKept = std::max(worstKept, closed[i] - closed[i - 1]);
    openCost = std::max(openCost, opened[i] - closed[i - 1]);
  }
  const double grown = closed.back() - closed.front();
  std::printf("video viewer, 1280x720 H.264, opened and played 2 s, then closed; 5 times (RSS before %.1f MB)\n",
              before);
  for (std::size_t i = 0; i < opened.size(); ++i) {
    std::printf("  opening %zu: open %+7.1f MB, closed %+7.1f MB (of it anonymous %+7.1f MB)\n", i + 1,
                opened[i] - before, closed[i] - before, closedAnonymous[i] - start.anonymous);
  }
  std::printf("loaded once by the first opening and kept: %.1f MB\n", loaded);
  std::printf("an open viewer costs at most %.1f MB; the worst close keeps %.1f MB of it\n", openCost, worstKept);
  std::printf("openings 2 to 5 together keep %.1f MB (target < 10 MB: %s), of it anonymous %.1f MB\n", grown,
              grown < 10 ? "met" : "NOT met", closedAnonymous.back() - closedAnonymous.front());
  container.dispose();
  return 0;
}
