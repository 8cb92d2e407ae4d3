// Opening a chat of 1,000 messages held in memory: time from building the
// thread to its first painted frame, p50 and p99 over 50 openings; then
// scrolling a thread of 5,000 messages of mixed kinds end to end: p99 frame
// time and resident memory growth. Offscreen; build in release for figures
// that mean something. The messages come from an in-memory repository, so
// the figures are the screen's own, not the store's.
#include "core/di/di.h"
#include "core/utils/reactive/value_stream.h"
#include "features/chats/application/chat_providers.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/application/current_user_provider.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/conversation/presentation/message_thread_view.h"
#include "core/widgets/tl_virtual_list.h"
#include "core/theme/talvio_style.h"
#include "core/utils/assets.h"
#include "features/messages/domain/attachment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace talvio;

namespace {

// Times the message thread view on generated data. The repository here hands out one fixed list,
// thread builds that list, and overridesFor puts both behind the providers the view reads,
// together with a user id that matches some of the senders. main then runs two measurements: 50
// openings, each with its own container and window, and one long scroll through a mixed thread.
// Painting is forced with repaint inside the timed part, so a sample covers a drawn frame and not
// just a scheduled one.
class MemoryMessages final : public MessageRepository {
 public:
  explicit MemoryMessages(QList<Message> messages) : messages_(std::move(messages)) {}
  // Emits the whole thread in a single event, whatever chat is asked for, so the view gets its
  // messages in one go.
  Stream<QList<Message>> watchMessages(QString) override { return Stream<QList<Message>>::of({messages_}); }
  // An empty page means there is nothing older, so the thread keeps its length while the scroll
  // nears the top.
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

// Builds the list newest first: the first entry has seq equal to count and is dated now, and each
// later one is ten minutes older. 5,000 messages therefore span almost 35 days, and 1,000 almost
// 7.
QList<Message> thread(int count, bool mixed) {
  QList<Message> messages;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int i = count; i >= 1; --i) {
    Message m;
    m.clientId = QStringLiteral("srv-m%1").arg(i);
    m.id = QStringLiteral("m%1").arg(i);
    m.seq = i;
    m.chatId = QStringLiteral("bench");
    // The sender changes every three messages: 3 to 5 are from "me", 6 to 8 from "peer", so the
    // thread holds runs from one sender as well as changes of side.
    m.senderId = (i / 3) % 2 ? QStringLiteral("me") : QStringLiteral("peer");
    m.status = MessageStatus::sent;
    m.sentAt = now.addSecs(-qint64(count - i) * 600);
    // In a mixed thread, out of every five messages one is a file, one a call entry and three are
    // text; 5,000 give 1,000 files, 1,000 calls and 3,000 texts. Unmixed threads are all text.
    const int kind = mixed ? i % 5 : 0;
    if (kind == 1) {
      Attachment file;
      file.fileName = QStringLiteral("report-%1.pdf").arg(i);
      // Size and name vary with the number, so the file rows are not all alike; the call durations
      // below vary the same way.
      file.sizeBytes = 1024 * i;
      m.content = FileContent{file, std::nullopt};
    } else if (kind == 2) {
      m.content = CallLogContent{CallMedia::voice, CallResult::answered, std::chrono::seconds(i)};
    } else {
      m.content = TextContent{QStringLiteral("Message %1: a line of text long enough to wrap once or twice in a "
                                             "bubble of the usual width, with https://example.com in it.")
                                  .arg(i)};
    }
    messages.append(m);
  }
  return messages;
}

// The replacements for one container. The messages are built here, before a caller starts its
// timer, so generating them is not part of an opening.
std::vector<Override> overridesFor(int count, bool mixed) {
  std::vector<Override> overrides;
  overrides.push_back(messageRepositoryProvider.overrideWithValue(
      std::shared_ptr<MessageRepository>(std::make_shared<MemoryMessages>(thread(count, mixed)))));
  // Has to equal the "me" that thread uses as a sender, or no message would count as the user's
  // own.
  overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("me"))));
  overrides.push_back(openChatProvider.overrideWith(
      [](Ref&, const QString&) { return Stream<std::optional<Chat>>::of({std::optional<Chat>()}); }));
  return overrides;
}

// Sorts its own copy and takes the value at index p times the size, capped at the last. With 50
// openings p50 is index 25 and p99 index 49, the slowest one. The input must not be empty, as
// size() - 1 would wrap around.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Resident memory of this process in kB, or 0 when it cannot be read.
long rssKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin when it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Fonts and style are set up once, ahead of the timers, so the first opening does not pay for
  // them.
  registerBundledFonts();
  installTalvioLook(app);

  std::vector<double> openings;
  for (int run = 0; run < 50; ++run) {
    // Declared before the window, so it is destroyed after it: the view, a child of the window,
    // goes while its container still exists.
    ProviderContainer container(overridesFor(1000, false));
    QWidget window;
    window.resize(800, 900);
    QElapsedTimer timer;
    timer.start();
    auto* view = new MessageThreadView(container, QStringLiteral("bench"), {}, &window);
    view->resize(window.size());
    window.show();
    while (!view->list()->count()) QCoreApplication::processEvents();
    // Paints at once instead of queuing an update, so the time taken next includes the first
    // frame.
    view->list()->viewport()->repaint();
    openings.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::printf("open 1,000-message chat: p50 %.2f ms, p99 %.2f ms (target p99 < 30 ms)\n", percentile(openings, 0.5),
              percentile(openings, 0.99));

  ProviderContainer container(overridesFor(5000, true));
  QWidget window;
  window.resize(800, 900);
  auto* view = new MessageThreadView(container, QStringLiteral("bench"), {}, &window);
  view->resize(window.size());
  window.show();
  while (!view->list()->count()) QCoreApplication::processEvents();
  // Read once the list has rows, so the growth reported is that of scrolling and not of opening.
  const long before = rssKb();
  std::vector<double> frames;
  QScrollBar* bar = view->list()->verticalScrollBar();
  // Moves up 120 pixels a step until the bar reaches its minimum. The bar is read afresh on each
  // pass because its range may change as rows are laid out; the step limit ends the loop if the
  // top is never reached.
  for (int step = 0; step < 100000 && bar->value() > bar->minimum(); ++step) {
    QElapsedTimer frame;
    frame.start();
    // The bar clamps to its range, so a last step shorter than 120 still lands exactly on the
    // minimum.
    bar->setValue(bar->value() - 120);
    view->list()->viewport()->repaint();
    // What a running event loop does between two inputs: rows released by the
    // scroll are deleted (processEvents alone never runs deleteLater here).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Clearing released rows and handling events fall inside the timed frame, so their cost counts
    // towards the 8 ms target.
    QCoreApplication::processEvents();
    frames.push_back(double(frame.nsecsElapsed()) / 1e6);
  }
  const long after = rssKb();
  std::printf(
      "scroll 5,000 mixed messages: %zu frames, p99 frame %.2f ms (target < 8 ms), RSS growth %.1f MB "
      "(target < 30 MB)\n",
      frames.size(), frames.empty() ? 0.0 : percentile(frames, 0.99), double(after - before) / 1024.0);
  return 0;
}
