// Media on screen. (1) A thread of 500 messages where every third is a photo
// or an album, scrolled end to end, against the same thread of text only:
// p99 frame time of each and their ratio (target < 8 ms and < 1.5), resident
// memory growth (target < 60 MB) with the 96 MiB memory cache bound holding.
// Pictures come from a storage stand-in that hands out a real 1280 × 960 JPEG,
// decoded by the bubbles as they would decode a download. (2) Opening a
// cached 12 MP photo in the media viewer to the first paint of the full
// picture, p50 and p99 over 20 openings (target p99 < 100 ms). Offscreen;
// build in release for figures that mean something. Each scroll also prints
// the p99 of the UI thread's own CPU time per frame: on a busy machine the
// wall-clock figure mostly measures waiting for a core.
#include "core/di/di.h"
#include "core/theme/talvio_style.h"
#include "core/utils/assets.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/application/chat_providers.h"
#include "features/media/application/chat_media_items.h"
#include "features/media/application/media_providers.h"
#include "features/media/data/memory_media_cache.h"
#include "features/media/domain/media_repository.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/media_viewers.h"
#include "features/media/presentation/viewer_pages.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/conversation/presentation/message_thread_view.h"
#include "features/people/application/current_user_provider.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace talvio;

namespace {

// Serves one fixed thread to whichever chat asks. Changes report success without touching the
// list, sending and retrying give empty streams, and searching fails, so nothing but the scroll
// itself alters what the view shows during a run.
class BenchMessages final : public MessageRepository {
 public:
  explicit BenchMessages(QList<Message> messages) : messages_(std::move(messages)) {}
  Stream<QList<Message>> watchMessages(QString) override { return Stream<QList<Message>>::of({messages_}); }
  QCoro::Task<Result<QList<Message>>> loadEarlier(QString, MessageCursor) override { co_return Ok{QList<Message>{}}; }
  Stream<Message> send(OutgoingMessage) override { return Stream<Message>::empty(); }
  Stream<Message> retry(QString) override { return Stream<Message>::empty(); }
  QCoro::Task<Result<void>> discard(QString) override { co_return Ok{}; }
  QCoro::Task<Result<void>> edit(QString, QString, std::optional<std::set<QString>>) override { co_return Ok{}; }
  QCoro::Task<Result<void>> remove(QString) override { co_return Ok{}; }
  QCoro::Task<Result<void>> forward(QStringList, QSet<QString>) override { co_return Ok{}; }
  QCoro::Task<Result<void>> react(QString, QString) override { co_return Ok{}; }
  QCoro::Task<Result<void>> unreact(QString, QString) override { co_return Ok{}; }
  QCoro::Task<Result<QList<MessageReactor>>> reactors(QString) override { co_return Ok{QList<MessageReactor>{}}; }
  QCoro::Task<Result<void>> pin(QString) override { co_return Ok{}; }
  QCoro::Task<Result<void>> unpin(QString) override { co_return Ok{}; }
  QCoro::Task<Result<void>> unpinAll(QString) override { co_return Ok{}; }
  // The outer braces make a stream of one value and the inner ones make that value an empty list:
  // a watcher hears "nothing pinned" instead of hearing nothing. watchTyping does the same.
  Stream<QList<PinnedMessage>> watchPinned(QString) override { return Stream<QList<PinnedMessage>>::of({{}}); }
  QCoro::Task<Result<MessageSearchPage>> search(QString, std::optional<QString>, std::optional<QString>) override {
    co_return Err{AppFailure::unknown()};
  }
  QCoro::Task<Result<MessageSearchPage>> searchSection(MessageSearchSection, QString, std::optional<QString>) override {
    co_return Err{AppFailure::unknown()};
  }
  QCoro::Task<Result<QList<Message>>> sharedMessages(QString, SharedKind, std::optional<QString>) override {
    co_return Ok{QList<Message>{}};
  }
  QCoro::Task<> setTyping(QString, bool) override { co_return; }
  Stream<QSet<QString>> watchTyping(QString) override { return Stream<QSet<QString>>::of({{}}); }

 private:
  QList<Message> messages_;
};

// Draws a repeating colour pattern and encodes it at quality 85. The & 255 wraps each channel: red
// climbs by 7 per pixel to 252 at x = 36, then starts again from 3 at x = 37. The result depends
// on the size alone, so runs decode the same picture.
QByteArray benchJpeg(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

// Storage that answers every download at once with one picture.
class PictureStorage final : public MediaRepository {
 public:
  // The attachment and variant asked for play no part in the answer, so the picture passed here
  // should have the dimensions that benchPicture declares.
  explicit PictureStorage(QByteArray picture) : picture_(std::move(picture)) {}
  Stream<UploadProgress> upload(LocalFile, UploadPurpose, QList<double>) override { return {}; }
  Stream<DownloadProgress> download(Attachment, MediaVariant) override {
    // A copy per download, as a real download would be.
    return Stream<DownloadProgress>::of({DownloadDone{QByteArray(picture_.constData(), picture_.size())}});
  }
  Stream<DownloadProgress> downloadToFile(Attachment, QString) override { return {}; }
  QCoro::Task<Result<QUrl>> resolveDownload(Attachment) override { co_return Err{AppFailure::notFound()}; }
  void forgetUrls(const QSet<QString>&) override {}

 private:
  QByteArray picture_;
};

// Describes a picture without holding its bytes. Width and height match the 1280 by 960 JPEG that
// main encodes; sizeBytes is a nominal figure, not the length of that JPEG. The viewer part of
// main overrides the dimensions for its larger photo.
Attachment benchPicture(const QString& id) {
  Attachment a;
  a.id = id;
  a.mimeType = QStringLiteral("image/jpeg");
  a.width = 1280;
  a.height = 960;
  a.sizeBytes = 150'000;
  return a;
}

// Builds the thread newest first. With count 500, the first entry is m500, sent now, and each
// later entry is ten minutes older, down to m1 at 499 * 600 seconds ago. Text and media threads
// get the same ids, senders, times and wording, so the pictures are the only difference between
// the two scrolls.
QList<Message> benchThread(int count, bool media) {
  QList<Message> messages;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int i = count; i >= 1; --i) {
    Message m;
    m.clientId = QStringLiteral("srv-m%1").arg(i);
    m.id = QStringLiteral("m%1").arg(i);
    m.seq = i;
    m.chatId = QStringLiteral("bench");
    // Integer division changes the sender every three messages: 3 to 5 are from "me", 6 to 8 from
    // "peer". "me" has to equal the id that scrollThrough gives as the current user, so that both
    // sides of the conversation are present.
    m.senderId = (i / 3) % 2 ? QStringLiteral("me") : QStringLiteral("peer");
    m.status = MessageStatus::sent;
    m.sentAt = now.addSecs(-qint64(count - i) * 600);
    const QString text = QStringLiteral("Message %1: a line of text long enough to wrap once or twice in a "
                                        "bubble of the usual width.")
                             .arg(i);
    if (media && i % 3 == 0) {
      // Multiples of six become albums and the remaining multiples of three single photos: 3 is a
      // photo, 6 an album, 9 a photo. In 500 messages that makes 83 of each, or 83 + 83 * 4 = 415
      // attachments.
      if (i % 6 == 0) {
        QList<Attachment> items;
        // The message number and position make each id unique in the thread, so the attachments
        // stay distinct although storage answers them all with the same bytes.
        for (int k = 0; k < 4; ++k) items.append(benchPicture(QStringLiteral("a%1-%2").arg(i).arg(k)));
        m.content = AlbumContent{items, text};
      } else {
        m.content = ImageContent{benchPicture(QStringLiteral("p%1").arg(i)), text};
      }
    } else {
      m.content = TextContent{text};
    }
    messages.append(m);
  }
  return messages;
}

// Takes the samples by value because it sorts them. The index is p times the count, rounded down
// and capped at the last sample: for 200 values p99 is index 198, for 20 values it is index 19,
// the slowest one. No samples give 0.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// CPU time used by the calling thread alone, so waiting and work on other threads don't count. The
// starting point means nothing by itself; callers subtract two readings taken on the same thread.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Reads the resident size from the process status that Linux provides, where the line looks like
// "VmRSS:  123456 kB": mid(6) cuts the label and the first word left is the number. Returns 0 if
// the file can't be opened or has no such line.
long rssKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return 0;
}

// Times are in milliseconds per frame. Memory growth runs from just before the first scroll step
// to after the settling time, and the cache figure is what it holds at that end point.
struct ScrollFigures {
  double p99 = 0;
  double cpuP99 = 0;
  std::size_t frames = 0;
  double rssGrowthMb = 0;
  double cacheMb = 0;
};

// Runs one scroll from the newest message to the oldest. Each call has its own cache, container
// and window, so the media run can't draw on pictures cached by an earlier one. The window is
// declared after the container and owns the view, so the view is destroyed while its container
// still exists.
ScrollFigures scrollThrough(bool media, const QByteArray& picture) {
  auto cache = std::make_shared<MemoryMediaCache>();
  ProviderContainer container(
      {messageRepositoryProvider.overrideWithValue(
           std::shared_ptr<MessageRepository>(std::make_shared<BenchMessages>(benchThread(500, media)))),
       mediaRepositoryProvider.overrideWithValue(std::shared_ptr<MediaRepository>(std::make_shared<PictureStorage>(picture))),
       mediaMemoryCacheProvider.overrideWithValue(std::shared_ptr<MediaMemoryCache>(cache)),
       currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("me"))),
       openChatProvider.overrideWith(
           [](Ref&, const QString&) { return Stream<std::optional<Chat>>::of({std::optional<Chat>()}); })});
  QWidget window;
  window.resize(1000, 900);
  auto* view = new MessageThreadView(container, QStringLiteral("bench"), {}, &window);
  view->resize(window.size());
  // The list fills through the event loop, so the wait that follows runs until the first rows are
  // in. The thread must not be empty, or that wait would not end.
  window.show();
  while (!view->list()->count()) QCoreApplication::processEvents();
  // Read once rows are present, so that building the window and loading the list aren't counted as
  // growth from scrolling.
  const long before = rssKb();
  std::vector<double> frames;
  std::vector<double> cpu;
  QScrollBar* bar = view->list()->verticalScrollBar();
  // Moves up 120 pixels at a time from where the view opens, until the bar reaches its minimum.
  // The step limit ends the run should the range keep growing. A bar that starts at its minimum
  // gives no frames, and percentile then reports 0.
  for (int step = 0; step < 100000 && bar->value() > bar->minimum(); ++step) {
    QElapsedTimer frame;
    const double cpuStart = threadCpuMs();
    frame.start();
    bar->setValue(bar->value() - 120);
    // repaint paints before it returns, unlike update, which would only schedule the work. That
    // keeps the painting of this step inside its own frame time.
    view->list()->viewport()->repaint();
    // What a running event loop does between two inputs: rows released by the
    // scroll are deleted (processEvents alone never runs deleteLater here).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    frames.push_back(double(frame.nsecsElapsed()) / 1e6);
    // Covers the same span as the wall-clock sample above, so the two can be compared: a long
    // frame with little CPU time was spent waiting.
    cpu.push_back(threadCpuMs() - cpuStart);
  }
  // Let the last decodes land before memory is read.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) QCoreApplication::processEvents();
  ScrollFigures figures;
  figures.p99 = percentile(frames, 0.99);
  figures.cpuP99 = percentile(cpu, 0.99);
  figures.frames = frames.size();
  figures.rssGrowthMb = double(rssKb() - before) / 1024.0;
  // Bytes to MiB, the unit of the bound it is printed against.
  figures.cacheMb = double(cache->usedBytes()) / (1024.0 * 1024.0);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerBundledFonts();
  installTalvioLook(app);
  const QByteArray picture = benchJpeg(1280, 960);

  // The text run gives the baseline for both ratios. It is handed the picture too, but its thread
  // has no attachments to show it.
  const ScrollFigures text = scrollThrough(false, picture);
  const ScrollFigures media = scrollThrough(true, picture);
  std::printf("scroll 500 text messages: %zu frames, p99 frame %.2f ms (UI thread CPU p99 %.2f ms)\n", text.frames,
              text.p99, text.cpuP99);
  std::printf(
      "scroll 500 messages, every third a photo or album: %zu frames, p99 frame %.2f ms (target < 8 ms), "
      "ratio to text only %.2f (target < 1.5), RSS growth %.1f MB (target < 60 MB), memory cache %.1f MiB "
      "(bound 96 MiB); UI thread CPU p99 %.2f ms, ratio %.2f\n",
      media.frames, media.p99, text.p99 > 0 ? media.p99 / text.p99 : 0.0, media.rssGrowthMb, media.cacheMb,
      media.cpuP99, text.cpuP99 > 0 ? media.cpuP99 / text.cpuP99 : 0.0);

  // A cached 12 MP photo in the viewer, to the first paint of the full picture.
  const QByteArray twelve = benchJpeg(4000, 3000);
  // The same message is handed to openMediaViewer and returned by the overridden list of the
  // chat's media, so the viewer finds the photo it was opened on in that list.
  Message photo;
  photo.id = QStringLiteral("m1");
  photo.clientId = QStringLiteral("c1");
  photo.chatId = QStringLiteral("bench");
  photo.senderId = QStringLiteral("peer");
  photo.status = MessageStatus::sent;
  photo.sentAt = QDateTime::currentDateTimeUtc();
  Attachment big = benchPicture(QStringLiteral("twelve"));
  // The declared size has to follow the 4000 by 3000 JPEG, since benchPicture fills in 1280 by
  // 960.
  big.width = 4000;
  big.height = 3000;
  photo.content = ImageContent{big, std::nullopt};
  std::vector<double> openings;
  // With 20 samples, percentile takes index 19 for p99, so the printed p99 is the slowest opening
  // and a single slow run decides it.
  for (int run = 0; run < 20; ++run) {
    auto cache = std::make_shared<MemoryMediaCache>();
    // Each run starts with a new cache holding only the encoded original, so no run profits from
    // what an earlier one left there. The entry is written for the same attachment the message
    // carries; a lookup that missed it would fall to storage, which answers with the smaller
    // picture.
    cache->write(big, MediaVariant::original, twelve);
    ProviderContainer container(
        {mediaRepositoryProvider.overrideWithValue(std::shared_ptr<MediaRepository>(std::make_shared<PictureStorage>(picture))),
         mediaMemoryCacheProvider.overrideWithValue(std::shared_ptr<MediaMemoryCache>(cache)),
         currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("me"))),
         chatPersonProvider.overrideWith(
             [](Ref&, const QString&) -> QCoro::Task<std::optional<Person>> { co_return std::nullopt; }),
         chatMediaItemsProvider.overrideWith(
             [photo](Ref&, const QString&) -> QCoro::Task<QList<Message>> { co_return QList<Message>{photo}; })});
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QElapsedTimer timer;
    // Started before the viewer is created, so building its widgets counts towards the opening.
    timer.start();
    auto* viewer = qobject_cast<MediaViewerContent*>(openMediaViewer(&window, container, photo));
    bool painted = false;
    auto* page = qobject_cast<ViewerPhotoPage*>(viewer->page());
    // Connected before the event loop runs again, so a paint delivered by the loop that follows is
    // heard.
    QObject::connect(page, &ViewerPhotoPage::fullPicturePainted, [&painted] { painted = true; });
    while (!painted && timer.elapsed() < 10000) QCoreApplication::processEvents();
    // An opening that never reports its paint leaves the wait after ten seconds and is recorded as
    // about 10000 ms, so it shows up in p99 instead of vanishing from the figures.
    openings.push_back(double(timer.nsecsElapsed()) / 1e6);
    // The viewer is closed and the resulting events are run while the window and container still
    // exist; both end with this pass of the loop.
    TlModalRoute::closeFrom(viewer);
    QCoreApplication::processEvents();
  }
  std::printf("open a cached 12 MP photo to its first paint: p50 %.1f ms, p99 %.1f ms (target p99 < 100 ms)\n",
              percentile(openings, 0.5), percentile(openings, 0.99));
  return 0;
}
