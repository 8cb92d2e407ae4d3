// Cold start to a painted chat list with 10,000 cached chats, against an empty
// Qt window's start, each a fresh process started the same way in the same run;
// then the resident memory of the list process after scrolling end to end, and
// what 1,000 chats add to an empty window's.
// Build it in release for figures that mean something. Usage: chat_list_bench [runs]
// (or "--store <dir>", then "--child chats <dir> [--paint-only]" alone, to profile one list start)
#include "run_secure_store.h"
#include "shared/store/daos/chats_dao.h"
#include "shared/store/database_opener.h"
#include "shared/store/talvio_database_provider.h"
#include "core/db/query_executor.h"
#include "shared/store/talvio_database.h"
#include "core/di/di.h"
#include "core/network/online_signal.h"
#include "shared/local_cache/local_cache_provider.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/sync/sync_providers.h"
#include "core/utils/assets.h"
#include "core/utils/process_memory.h"
#include "core/utils/wait_for.h"
#include "features/account/application/my_profile_provider.h"
#include "features/chats/application/chat_providers.h"
#include "features/chats/presentation/chat_list/chat_list_body.h"
#include "core/widgets/tl_chat_list_item.h"
#include "features/chats/presentation/chat_list/chat_list_row.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace talvio;

namespace {

constexpr int kChats = 10'000;

// The database key goes from the process that writes the store to those that
// read it through a file of the run's own folder; every other secret stays in
// the process's memory.
QString keyFileOf(const QString& dir) { return dir + QStringLiteral("/key"); }

std::shared_ptr<bench::RunSecureStore> keysOf(const QString& dir) {
  auto keys = std::make_shared<bench::RunSecureStore>();
  QFile file(keyFileOf(dir));
  if (file.open(QIODevice::ReadOnly)) waitForTask(keys->write(SecureStoreKeys::dbKey, QString::fromUtf8(file.readAll())));
  // The program's keyring has held its device id since its first start.
  waitForTask(keys->write(SecureStoreKeys::deviceId, QStringLiteral("6f1c2a9e-4b7d-4e21-9a3f-0c5d8e7b1a24")));
  return keys;
}

class Offline final : public OnlineSignal {
 public:
  bool isOnline() const override { return false; }
  Stream<bool> watch() const override { return Stream<bool>::of({false}); }
};

// A backend that never answers: the list comes from the store alone.
class SilentRemote final : public ChatRepository {
 public:
  Stream<QList<Chat>> watchChats() override { return Stream<QList<Chat>>::never(); }
  Stream<std::optional<Chat>> watchChat(QString) override { return Stream<std::optional<Chat>>::never(); }
  QCoro::Task<Result<void>> markRead(QString) override { co_return Err{AppFailure::network()}; }
  QCoro::Task<Result<void>> markUnread(QString) override { co_return Err{AppFailure::network()}; }
  QCoro::Task<Result<void>> mute(QString, QDateTime) override { co_return Err{AppFailure::network()}; }
  QCoro::Task<Result<void>> unmute(QString) override { co_return Err{AppFailure::network()}; }
  QCoro::Task<Result<void>> pin(QString) override { co_return Err{AppFailure::network()}; }
  QCoro::Task<Result<void>> unpin(QString) override { co_return Err{AppFailure::network()}; }
  QCoro::Task<Result<Chat>> getOrCreateDirectChat(QString) override { co_return Err{AppFailure::network()}; }
};

Chat benchChat(int i) {
  Chat chat;
  chat.id = QStringLiteral("chat-%1").arg(i);
  if (i % 5 == 0) {
    GroupChatKind group;
    group.title = QStringLiteral("Group %1").arg(i);
    group.memberCount = 3 + i % 20;
    chat.kind = group;
  } else {
    chat.kind = DirectChatKind{QStringLiteral("user-%1").arg(i), QStringLiteral("Person %1").arg(i), std::nullopt};
  }
  chat.updatedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL - i * 60'000LL, Qt::UTC);
  MessagePreview preview;
  preview.sender = PersonRef{QStringLiteral("user-%1").arg(i), QStringLiteral("Person %1").arg(i)};
  preview.sentAt = chat.updatedAt;
  preview.content = TextContent{QStringLiteral("The latest message of chat %1, long enough to be cut").arg(i)};
  chat.lastMessage = preview;
  chat.unreadCount = i % 7;
  chat.isPinned = i < 3;
  return chat;
}

qint64 residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
  }
  return -1;
}

// Calls onPainted once a widget it watches has painted.
class PaintProbe final : public QObject {
 public:
  std::function<bool(QObject*)> watches = [](QObject*) { return true; };
  std::function<void()> onPainted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && onPainted && watches(watched)) {
      auto done = std::move(onPainted);
      onPainted = nullptr;
      QTimer::singleShot(0, done);
    }
    return QObject::eventFilter(watched, event);
  }
};

int runEmpty(QApplication& app) {
  QWidget window;
  window.resize(480, 900);
  PaintProbe probe;
  window.installEventFilter(&probe);
  probe.onPainted = [&app] {
    std::printf("painted\n");
    std::printf("rss %lld\n", residentKb());
    std::fflush(stdout);
    app.quit();
  };
  window.show();
  return app.exec();
}

int runChats(QApplication& app, const QString& dir, bool stopAtPaint) {
  // The program's own graph opens the store and builds the list; only the
  // backend is silent and the secrets come from the run's folder. The window
  // shows while the store opens, as the program's does.
  auto keys = keysOf(dir);
  auto identity = std::make_shared<const LocalCacheIdentity>(LocalCacheIdentity{
      []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("me"); },
      [](QString) -> QCoro::Task<Result<Person>> { co_return Err{AppFailure::network()}; }});
  Person me;
  me.id = QStringLiteral("me");
  ProviderContainer container(
      {databaseDirectoryProvider.overrideWithValue(dir),
       secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(keys)),
       onlineSignalProvider.overrideWithValue(std::shared_ptr<OnlineSignal>(std::make_shared<Offline>())),
       localCacheIdentityProvider.overrideWithValue(identity),
       remoteChatRepositoryProvider.overrideWithValue(std::shared_ptr<ChatRepository>(std::make_shared<SilentRemote>())),
       myProfileProvider.overrideWith([me](Ref&) { return Stream<Person>::of({me}); })});
  QWidget window;
  window.resize(480, 900);
  auto* body = new ChatListBody(container, false, std::nullopt, {}, &window);
  body->resize(window.size());
  // Watched from the application, so that a paint in the very frame that builds the row counts.
  PaintProbe probe;
  probe.watches = [body](QObject* watched) {
    ChatListRow* first = body->rowOf(QStringLiteral("chat-0"));
    return first && first->item() == watched;
  };
  app.installEventFilter(&probe);
  probe.onPainted = [&] {
    std::printf("painted\n");
    std::fflush(stdout);
    if (stopAtPaint) {
      std::printf("rss %lld\n", residentKb());
      app.quit();
      return;
    }
    // The first rows may paint while the rest of the list is still read:
    // the memory figure is that of the whole list.
    while (body->listLayout().rowIds.size() < kChats) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QScrollBar* bar = body->list()->verticalScrollBar();
    const int step = std::max(1, body->list()->viewport()->height());
    for (int value = 0; value <= bar->maximum(); value += step) {
      bar->setValue(value);
      // What a running event loop does between two inputs: rows released by
      // the scroll are deleted (inside this handler they otherwise wait for it to return).
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
    bar->setValue(bar->maximum());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    std::printf("rss %lld rows %d\n", residentKb(), static_cast<int>(body->listLayout().rowIds.size()));
    std::fflush(stdout);
    app.quit();
  };
  window.show();
  const int code = app.exec();
  container.dispose();
  waitForTask(QueryExecutor::waitForAllCloses());
  return code;
}

struct Run {
  double ms = 0;
  QString tail;
};

Run startChild(const QString& mode, const QString& dir) {
  QProcess child;
  QStringList args{QStringLiteral("--child"), mode};
  if (!dir.isEmpty()) args << dir;
  QElapsedTimer timer;
  timer.start();
  child.start(QCoreApplication::applicationFilePath(), args);
  Run run;
  QByteArray out;
  while (child.waitForReadyRead(30'000)) {
    out += child.readAllStandardOutput();
    if (run.ms == 0 && out.contains("painted")) run.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (out.contains("rss")) break;
  }
  child.waitForFinished(60'000);
  out += child.readAllStandardOutput();
  const auto lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  run.tail = lines.isEmpty() ? QString() : lines.last();
  return run;
}

void writeStore(const QString& dir) {
  auto keys = std::make_shared<bench::RunSecureStore>();
  auto db = waitForTask(openTalvioDatabase(dir, keys));
  QFile key(keyFileOf(dir));
  if (key.open(QIODevice::WriteOnly)) key.write(waitForTask(keys->read(SecureStoreKeys::dbKey)).value_or(QString()).toUtf8());
  QList<Chat> chats;
  chats.reserve(kChats);
  for (int i = 0; i < kChats; ++i) chats.append(benchChat(i));
  waitForTask(db->chatsDao().replaceAll(chats));
  waitForTask(db->close());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (argc >= 3 && QByteArray(argv[1]) == "--child") {
    // The allocator as the program sets it.
    configureAllocator();
    // The list reads the font configuration beside the toolkit's start, as the program does.
    if (QByteArray(argv[2]) != "empty") startReadingFontConfiguration();
    QApplication app(argc, argv);
    if (QByteArray(argv[2]) == "empty") return runEmpty(app);
    return runChats(app, QString::fromLocal8Bit(argv[3]), argc > 4 && QByteArray(argv[4]) == "--paint-only");
  }
  QCoreApplication app(argc, argv);
  // "--store <dir>" writes the list's store into <dir> and stops: a store to
  // profile "--child chats <dir>" on.
  if (argc >= 3 && QByteArray(argv[1]) == "--store") {
    writeStore(QString::fromLocal8Bit(argv[2]));
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QTemporaryDir dir;
  writeStore(dir.path());
  std::vector<double> empty;
  std::vector<double> list;
  QString memory;
  qint64 emptyKb = 0;
  qint64 listKb = 0;
  const auto kbOf = [](const QString& tail) { return tail.section(QLatin1Char(' '), 1, 1).toLongLong(); };
  for (int i = 0; i < runs; ++i) {
    const Run bare = startChild(QStringLiteral("empty"), QString());
    empty.push_back(bare.ms);
    emptyKb = kbOf(bare.tail);
    const Run chats = startChild(QStringLiteral("chats"), dir.path());
    list.push_back(chats.ms);
    memory = chats.tail;
    listKb = kbOf(chats.tail);
  }
  const double emptyMs = median(empty);
  const double listMs = median(list);
  std::printf(
      "cold start, median of %d: empty window %.1f ms, chat list of %d chats %.1f ms, ratio %.2f (target <= 1.50)\n",
      runs, emptyMs, kChats, listMs, listMs / emptyMs);
  std::printf("after scrolling end to end: %s\n", qPrintable(memory));
  // What the list itself costs, beside what any Qt window costs: a regression in
  // what a row keeps shows here first.
  std::printf("rss: empty window %.1f MB, list of %d chats %.1f MB (target < 80 MB), per 1,000 chats %.2f MB\n",
              double(emptyKb) / 1024.0, kChats, double(listKb) / 1024.0,
              double(listKb - emptyKb) / 1024.0 / (kChats / 1000.0));
  return 0;
}
