// Long lists, offscreen: 10,000 chat rows and 5,000 message rows of mixed
// heights in the virtualised list. Prints the time to the first paint, the
// time per frame while scrolling end to end (p50, p99), the resident memory
// grown over the scroll and what is left after scrolling back to the start.
// A frame is one scroll step, the events it posts and a full paint of the
// list into an image. Baselines from the same run: an empty widget's paint,
// and the chat rows painted by one widget without child widgets (the other
// way to build such a list).
#include "core/theme/talvio_style.h"
#include "core/theme/talvio_theme.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/utils/assets.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_bubble_attachment.h"
#include "core/widgets/tl_bubble_quote.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_message_bubble_row.h"
#include "core/widgets/tl_virtual_list.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace talvio;

namespace {

using Clock = std::chrono::steady_clock;
constexpr QSize kViewport(420, 800);
constexpr int kStep = 96;  // pixels per frame: a brisk flick

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident set in MB, from the kernel's view of this process.
double rssMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  // Where /proc is absent each reading is 0, so the growth figures print as zero rather than stop
  // the run.
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The label is cut off, the padding trimmed and the first word taken, in kB: "VmRSS:  123456
    // kB" gives 123456 / 1024, about 120.6 MB.
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

// Deferred deletes are sent explicitly because processEvents() alone does not carry them out when
// called outside an event loop. The rounds repeat since handling one batch of events may post
// another.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// Sorts its own copy, so the caller's frames keep their order. The index is p times the count, cut
// to a whole number: of 200 values, p 0.5 takes index 100, and p 1.0 would give 200, which is
// capped to 199, the largest.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Lets scrollEndToEnd drive the virtual list and the single painted widget through the same loop.
// The callbacks refer to the widget without owning it, so it has to outlive them.
struct Scroller {
  std::function<int()> offset;
  std::function<void(int)> setOffset;
  std::function<int()> maximum;
};

// Scrolls from `from` towards the other end and back, painting every frame.
void scrollEndToEnd(const char* name, QWidget& widget, const Scroller& scroller, bool fromBottom, double startRss) {
  // The widget must already have its final size. At 420 x 800 and 4 bytes a pixel this image takes
  // about 1.3 MB, which counts towards the growth because the callers read startRss earlier.
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> frames;
  double peak = startRss;
  const auto frame = [&](int offset) {
    const auto start = Clock::now();
    scroller.setOffset(offset);
    // No event loop runs between frames, so widgets released with deleteLater() would pile up
    // until settle(). Sending the deletes here also charges their cost to the frame that caused
    // them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    widget.render(&image);
    frames.push_back(msSince(start));
    // Read after the frame's time is stored, so that opening and parsing /proc does not count as
    // painting.
    peak = std::max(peak, rssMb());
  };
  const auto run = [&](int direction) {
    // A cap for the case that the offset keeps changing without reaching an end.
    int guard = 0;
    while (guard++ < 100000) {
      const int now = scroller.offset();
      // Offset and maximum are asked anew at each step, as the content height may change while
      // rows are scrolled in. The last step is shortened: from 960 with a maximum of 1000 it goes
      // to 1000, and the next turn finds no change and ends the run.
      const int next = std::clamp(now + direction * kStep, 0, scroller.maximum());
      if (next == now) break;
      frame(next);
    }
  };
  run(fromBottom ? -1 : 1);
  // Marks where the way back begins, so the two legs can be counted apart. The percentiles below
  // are taken over both together.
  const size_t there = frames.size();
  run(fromBottom ? 1 : -1);
  // Pending deletes must be done before the memory is read, or rows already given up would count
  // as kept.
  settle();
  const double back = rssMb();
  std::printf("%-34s frames %zu+%zu  p50 %6.3f ms  p99 %6.3f ms  max %6.2f ms\n", name, there, frames.size() - there,
              percentile(frames, 0.5), percentile(frames, 0.99), percentile(frames, 1.0));
  // Peak growth cannot be negative because the peak starts at startRss, but the last figure can
  // be, when memory ends below where it began.
  std::printf("%-34s RSS start %.1f MB, peak growth %+.1f MB, back at the start %+.1f MB\n", "", startRss,
              peak - startRss, back - startRss);
}

// Captures the list by reference, so the result must not be used after the list is deleted.
// Content shorter than the viewport, say 500 against 800, gives a maximum of 0 and so no
// scrolling.
Scroller listScroller(TlVirtualList& list) {
  return {[&list] { return list.scrollOffset(); }, [&list](int y) { list.setScrollOffset(y); },
          [&list] { return std::max(0, list.contentHeight() - list.viewport()->height()); }};
}

// Depends on the index alone, so a row that is built again looks the same and both chat benchmarks
// show equal data. Row 45, for example, is an online group at 21:45 with a read tick and 45 % 40 +
// 1 = 6 unread; the + 1 keeps row 40 from having a count of 0.
TlChatListItemConfig chatConfig(int i) {
  return {.title = QStringLiteral("Chat number %1 with a name").arg(i),
          .isGroup = i % 3 == 0,
          .online = i % 4 == 1,
          .time = QStringLiteral("%1:%2").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
          .tick = i % 2 ? std::optional(TlMessageTick::read) : std::nullopt,
          .preview = QStringLiteral("The last message of chat %1, long enough to be cut at the end").arg(i),
          .unreadCount = i % 5 == 0 ? i % 40 + 1 : 0,
          .muted = i % 7 == 0,
          .pinned = i % 50 == 0,
          .dense = false,
          .onTap = [] {}};
}

void emptyBaseline() {
  QWidget empty;
  empty.resize(kViewport);
  empty.show();
  QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> frames;
  for (int i = 0; i < 200; ++i) {
    const auto start = Clock::now();
    empty.render(&image);
    frames.push_back(msSince(start));
  }
  std::printf("%-34s p50 %6.3f ms  p99 %6.3f ms\n", "baseline: empty widget paint", percentile(frames, 0.5),
              percentile(frames, 0.99));
}

void chats(QWidget& root) {
  const double startRss = rssMb();
  // The clock starts before the list exists, so the first paint includes creating it, making
  // 10,000 keys, laying out and building the visible rows.
  const auto start = Clock::now();
  auto* list = new TlVirtualList(&root);
  // A key is the row's index in decimal, which is all build needs to recreate the row. The fixed
  // height from measure must agree with dense = false in chatConfig.
  list->setDelegate({.build = [](const QString& key) -> QWidget* {
                       auto* row = new TlChatListItem(chatConfig(key.toInt()));
                       row->setKey(QStringLiteral("chats.row.") + key);
                       return row;
                     },
                     .measure = [](const QString&, int) { return TlChatListItem::rowHeight(false); }});
  QStringList keys;
  keys.reserve(10000);
  for (int i = 0; i < 10000; ++i) keys << QString::number(i);
  list->setKeys(keys);
  list->resize(kViewport);
  list->show();
  QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
  list->render(&image);
  std::printf("%-34s first paint %6.2f ms (%zu rows realised)\n", "10,000 chat rows:", msSince(start),
              list->realisedRows().size());
  scrollEndToEnd("10,000 chat rows, scroll", *list, listScroller(*list), false, startRss);
  // Deleted here rather than left to root, so that its rows are gone before the next benchmark
  // reads its starting memory.
  delete list;
  settle();
}

// The same chat rows painted by one widget: texts, avatar disc and badge, no children.
class PaintedChats final : public QWidget {
 public:
  int offset = 0;
  // Must match the 10000 in paintedChats, which computes the largest offset from it.
  int count = 10000;

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto c = TalvioColorsContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), c.surface);
    const int h = TlChatListItem::rowHeight(false);
    // Only rows that touch the widget are painted. If h were 72, offset 96 at height 800 would
    // start at row 1, drawn at y = -24, and end with row 12.
    for (int i = offset / h; i < count && i * h - offset < height(); ++i) {
      // Built again for each visible row in each frame, so formatting its strings is part of this
      // baseline's paint time.
      const TlChatListItemConfig config = chatConfig(i);
      const double y = i * h - offset;
      painter.setBrush(c.brand100);
      painter.setPen(Qt::NoPen);
      painter.drawEllipse(QRectF(16, y + 12, 48, 48));
      drawTextLine(painter, QRectF(16, y + 12, 48, 48), config.title.left(1), TalvioTypography::strongBody(), c.ink,
                   Qt::AlignCenter);
      drawTextLine(painter, QRectF(76, y + 14, width() - 150, 22), config.title, TalvioTypography::strongBody(), c.ink,
                   Qt::AlignLeft | Qt::AlignVCenter);
      drawTextLine(painter, QRectF(width() - 70, y + 14, 54, 22), *config.time, TalvioTypography::caption(), c.inkMuted,
                   Qt::AlignRight | Qt::AlignVCenter);
      drawTextLine(painter, QRectF(76, y + 36, width() - 130, 20), config.preview, TalvioTypography::body(), c.inkMuted,
                   Qt::AlignLeft | Qt::AlignVCenter);
      if (config.unreadCount > 0) {
        painter.setBrush(c.brand600);
        painter.drawRoundedRect(QRectF(width() - 44, y + 38, 28, 18), 9, 9);
      }
    }
  }
};

void paintedChats(QWidget& root) {
  const double startRss = rssMb();
  const auto start = Clock::now();
  auto* painted = new PaintedChats;
  // The parent comes before the first paint because paintEvent looks up its colours from this
  // widget.
  painted->setParent(&root);
  painted->resize(kViewport);
  painted->show();
  QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
  painted->render(&image);
  std::printf("%-34s first paint %6.2f ms\n", "baseline: chat rows, one widget:", msSince(start));
  const int max = 10000 * TlChatListItem::rowHeight(false) - kViewport.height();
  scrollEndToEnd("baseline: chat rows, one widget", *painted,
                 {[painted] { return painted->offset; },
                  [painted](int y) {
                    painted->offset = y;
                    painted->update();
                  },
                  [max] { return max; }},
                 false, startRss);
  delete painted;
  settle();
}

QWidget* messageRow(int i) {
  const bool out = i % 3 == 1;
  static const QString words = QStringLiteral(
      "Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore "
      "magna aliqua ut enim ad minim veniam quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo");
  QWidget* body = nullptr;
  if (i % 11 == 5) {
    body = new TlBubbleAttachment(QStringLiteral("file"), QStringLiteral("report-%1.pdf").arg(i),
                                  QStringLiteral("%1 KB").arg(i % 900 + 12));
  } else {
    // Spreads the texts over lengths from 8 to one less than the whole string: row 1 gets 8 + 37 =
    // 45 characters and row 2 gets 82.
    const int length = 8 + (i * 37) % (words.size() - 8);
    body = new TlBubbleText(words.left(length), {}, out);
  }
  TlMessageBubbleConfig config{
      .outgoing = out,
      .child = body,
      .time = QStringLiteral("%1:%2").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
      .tick = out ? std::optional(TlMessageTick::read) : std::nullopt};
  // Only incoming rows carry a sender: row 0 shows "Member 0", while row 4 is outgoing and shows
  // none.
  if (!out && i % 4 == 0) config.senderName = QStringLiteral("Member %1").arg(i % 9);
  if (i % 7 == 3) config.quote = new TlBubbleQuote(QStringLiteral("Anna"), words.left(60), out);
  if (i % 13 == 0) config.editedLabel = QStringLiteral("Edited");
  return new TlMessageBubbleRow(new TlMessageBubble(std::move(config)));
}

void messages(QWidget& root) {
  const double startRss = rssMb();
  const auto start = Clock::now();
  auto* list = new TlVirtualList(&root);
  list->setReversed(true);
  // The delegate has no measure function, since heights depend on the text and extras of each
  // message, so the list is given an estimate instead.
  list->setEstimatedRowHeight(72);
  list->setDelegate({.build = [](const QString& key) -> QWidget* {
    QWidget* row = messageRow(key.toInt());
    row->setObjectName(QStringLiteral("chat.message.") + key);
    return row;
  }});
  QStringList keys;
  keys.reserve(5000);
  for (int i = 0; i < 5000; ++i) keys << QString::number(i);
  list->setKeys(keys);
  list->resize(kViewport);
  list->show();
  QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
  list->render(&image);
  std::printf("%-34s first paint %6.2f ms (%zu rows realised)\n", "5,000 message rows:", msSince(start),
              list->realisedRows().size());
  // Starts from the bottom, so the first leg runs up towards offset 0 and the second comes back
  // down.
  scrollEndToEnd("5,000 message rows, scroll", *list, listScroller(*list), true, startRss);
  delete list;
  settle();
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is constructed, which is when Qt picks its platform plugin.
  // It replaces a value already in the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerBundledFonts();
  installTalvioLook(app);
  QWidget root;
  ThemeScope::install(&root, talvioLightTheme());
  root.resize(kViewport);
  root.show();
  settle();
  // The targets are printed for the reader only; the exit status is 0 whatever the figures are.
  std::printf(
      "viewport %dx%d, %d px per frame; targets: first paint < 50 ms, p99 < 8 ms, growth < 30 MB, back "
      "within 5 MB\n",
      kViewport.width(), kViewport.height(), kStep);
  // These run one after another in a single process, so memory the allocator keeps from one is
  // already in the next one's starting figure. Changing the order can change the growth shown.
  emptyBaseline();
  paintedChats(root);
  chats(root);
  messages(root);
  return 0;
}
