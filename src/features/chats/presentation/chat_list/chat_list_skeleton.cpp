/*
 * Paints grey circle-and-bars placeholders straight onto one widget, with no child per row. The
 * first paint also queues a single pass that renders a real chat row off screen, which loads its
 * text resources early.
 */
#include "features/chats/presentation/chat_list/chat_list_skeleton.h"

#include "core/widgets/tl_chat_list_item.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <array>
#include <utility>

namespace talvio {

namespace {
constexpr std::array<std::pair<int, int>, 7> kBars{
    {{120, 220}, {96, 180}, {140, 240}, {88, 160}, {128, 200}, {104, 230}, {116, 170}}};
}  // namespace

ChatListSkeleton::ChatListSkeleton(bool twoPane, QWidget* parent) : KitWidget(parent), twoPane_(twoPane) {
  setKey(QStringLiteral("chatList.loading"));
}

// The seven pairs repeat down the list: row 9 takes index 2, giving bars of 140 and 240. The row
// must not be negative.
std::pair<int, int> ChatListSkeleton::barWidths(int row) { return kBars[static_cast<std::size_t>(row % 7)]; }

QString ChatListSkeleton::accessibleLabel() const { return texts().chats().chatListLoadingLabel(); }

void ChatListSkeleton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors().border);
  const int height = twoPane_ ? 64 : 72;
  const int inset = twoPane_ ? 10 : 12;
  const int circle = twoPane_ ? 40 : 48;
  // Stops at the first row starting below the widget; one cut off by the bottom edge is still
  // drawn.
  for (int i = 0; i < rowCount && i * height < this->height(); ++i) {
    const int top = i * height;
    painter.drawEllipse(QRectF(16, top + (height - circle) / 2.0, circle, circle));
    const double left = 16 + circle + 12;
    // Never negative, so a very narrow widget shrinks the bars to nothing.
    const double room = std::max(0.0, width() - left - 16);
    const auto [first, second] = barWidths(i);
    // The bars form a block 32 high: 12, a gap of 10, then 10. In a 64 high row, 64 - 20 - 32
    // leaves 12, so the block starts 10 + 6 = 16 below the row's top.
    const double barsTop = top + inset + (height - 2 * inset - 32) / 2.0;
    painter.drawRoundedRect(QRectF(left, barsTop, std::min<double>(first, room), 12), 6, 6);
    painter.drawRoundedRect(QRectF(left, barsTop + 22, std::min<double>(second, room), 10), 5, 5);
  }
  // After this frame, so the placeholders show first; the UI thread is free
  // until the store answers.
  if (!std::exchange(rowTextPrepared_, true)) QTimer::singleShot(0, this, [this] { prepareRowText(); });
}

void ChatListSkeleton::prepareRowText() {
  // The list came first: its own rows load what this would have.
  if (!isVisible()) return;
  TlChatListItemConfig config;
  config.title = texts().chats().chatListLoadingLabel();
  config.time = QStringLiteral("00:00");
  config.preview = config.title;
  config.unreadCount = 1;
  config.dense = twoPane_;
  // Lives on the stack and is never shown: grab() renders it, then its destructor takes it out of
  // the parent.
  TlChatListItem row(std::move(config), this);
  row.resize(width(), TlChatListItem::rowHeight(twoPane_));
  row.grab();
}

}  // namespace talvio
