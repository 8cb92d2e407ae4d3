/*
 * Builds, places and paints one chat row from a config that is fixed at construction. Avatar,
 * unread badge and tick are child widgets, while the texts, bell and pin are painted here.
 * partsGeometry computes boxes left to right and visual mirrors them; placeChildren and paintEvent
 * both use the pair, so widgets and painted parts line up. Mouse, keyboard and assistive presses
 * all end in onTap, and a row without one takes no focus and shows no hover or press colour.
 */
#include "core/widgets/tl_chat_list_item.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_count_badge.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace talvio {

namespace {

constexpr int kChatListItemPadH = 16;
constexpr int kChatListItemGap = 12;
constexpr double kNameLine = 22;
constexpr double kPreviewLine = 20;
constexpr int kChatListItemIcon = 16;

// Both the avatar widget and the start of the text column depend on this size, so they have to get
// it from here.
TlAvatarSize avatarSizeOf(bool dense) { return dense ? TlAvatarSize::md : TlAvatarSize::list; }

TextStyle titleStyle() { return TalvioTypography::strongBody(); }

// Weight affects the text's width, so measuring and painting must pass the same flag.
TextStyle timeStyle(bool emphasised) {
  return TalvioTypography::caption().withLetterSpacing(0).withWeight(emphasised ? 600 : 400);
}

TextStyle chatPreviewStyle() {
  TextStyle style;
  style.size = 13;
  style.height = kPreviewLine / 13;
  return style;
}

}  // namespace

TlChatListItem::TlChatListItem(TlChatListItemConfig config, QWidget* parent)
    : KitWidget(parent), config_(std::move(config)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  // The row fills itself with an opaque surface: nothing under it is painted.
  setAttribute(Qt::WA_OpaquePaintEvent);
  avatar_ = new TlAvatar(config_.title, avatarSizeOf(config_.dense), config_.isGroup, config_.online, this);
  // A count of zero or less creates no badge. Layout code tests badge_ rather than the count.
  if (config_.unreadCount >= 1) badge_ = new TlCountBadge(config_.unreadCount, config_.muted, this);
  if (config_.tick) tickMark_ = new TlMessageTickMark(*config_.tick, tickColor(*config_.tick), this);
  ring_ = new FocusRing(this, {0, true, 2, true});
  setFocusPolicy(config_.onTap ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(config_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Static, so a label can be made from a config without building a row. Missing parts are skipped
// whole, leaving no stray commas: title "Ana", preview "Hi" and time "9:41" give "Ana, Hi, 9:41".
QString TlChatListItem::describe(const AppLocalizations& texts, const TlChatListItemConfig& config) {
  QStringList parts{config.title};
  if (config.online && !config.isGroup) parts << texts.online();
  if (!config.preview.isEmpty()) parts << config.preview;
  if (config.tick) parts << tickLabel(*config.tick, texts);
  if (config.time) parts << *config.time;
  if (config.unreadCount > 0) parts << texts.unreadCount(config.unreadCount);
  if (config.pinned) parts << texts.kit().chatRowPinned();
  if (config.muted) parts << texts.kit().chatRowMuted();
  return parts.join(QStringLiteral(", "));
}

// Sent and read share a colour, so colour alone does not tell them apart. The return after the
// switch covers values outside the enum.
ColorRole TlChatListItem::tickColor(TlMessageTick tick) {
  switch (tick) {
    case TlMessageTick::sending:
      return ColorRole::inkMuted;
    case TlMessageTick::sent:
    case TlMessageTick::read:
      return ColorRole::brand600;
    case TlMessageTick::failed:
      return ColorRole::danger;
  }
  return ColorRole::inkMuted;
}

TlChatListItem::Geometry TlChatListItem::partsGeometry() const {
  Geometry g;
  const double colX = kChatListItemPadH + TlAvatar::diameter(avatarSizeOf(config_.dense)) + kChatListItemGap;
  // Stops at zero in a row too narrow for any text, so no box gets a negative width.
  const double colW = std::max(0.0, width() - colX - kChatListItemPadH);
  // The two lines make a 42 px block, centred: it starts at 11 in a 64 px row and at 15 in a 72 px
  // one.
  const double nameY = (height() - kNameLine - kPreviewLine) / 2;
  const double previewY = nameY + kNameLine;

  double titleEnd = colX + colW;
  if (config_.time || config_.tick) {
    double natural = config_.tick ? kChatListItemIcon : 0;
    if (config_.tick && config_.time) natural += 4;
    if (config_.time) natural += textWidth(*config_.time, timeStyle(emphasised()));
    // The cap leaves the title a share of the line. In a 200 px column, a tick and a 50 px time
    // take 16 + 4 + 50 = 70, under the limit of 120, so they start at 130, the time at 150, and
    // the title must end by 122.
    const double trailingW = std::min(natural, 0.6 * colW);
    g.trailing = QRectF(colX + colW - trailingW, nameY, trailingW, kNameLine);
    const double timeX = g.trailing.left() + (config_.tick ? kChatListItemIcon + (config_.time ? 4 : 0) : 0);
    if (config_.time) g.time = QRectF(timeX, nameY, std::max(0.0, g.trailing.right() - timeX), kNameLine);
    titleEnd = g.trailing.left() - 8;
  }
  const double bellRoom = config_.muted ? 4 + kChatListItemIcon : 0;
  // The bell follows the title's text directly, so its 20 px are reserved first: the 122 above
  // becomes 102 when muted. The inner max keeps the upper bound from falling below zero, which
  // std::clamp does not allow.
  const double titleW =
      std::clamp(textWidth(config_.title, titleStyle()), 0.0, std::max(0.0, titleEnd - colX - bellRoom));
  g.title = QRectF(colX, nameY, titleW, kNameLine);
  if (config_.muted) g.bell = QRectF(g.title.right() + 4, nameY + (kNameLine - kChatListItemIcon) / 2, kChatListItemIcon, kChatListItemIcon);

  double previewEnd = colX + colW;
  // The badge and the pin share one place and the badge wins, so a pinned row with unread messages
  // shows no pin, though describe still mentions it.
  if (badge_) {
    previewEnd -= badge_->sizeHint().width() + 8;
  } else if (config_.pinned) {
    g.pin = QRectF(colX + colW - kChatListItemIcon, previewY + (kPreviewLine - kChatListItemIcon) / 2, kChatListItemIcon, kChatListItemIcon);
    previewEnd -= kChatListItemIcon + 8;
  }
  g.preview = QRectF(colX, previewY, std::max(0.0, previewEnd - colX), kPreviewLine);
  return g;
}

QSize TlChatListItem::sizeHint() const { return {360, rowHeight(config_.dense)}; }

// Zero width lets a narrow list shrink the row; the height stays fixed.
QSize TlChatListItem::minimumSizeHint() const { return {0, rowHeight(config_.dense)}; }

// Mirrors across the whole row: in a 360 px row, a box from 16 to 56 goes to 304 to 344.
QRectF TlChatListItem::visual(const QRectF& logical) const {
  if (layoutDirection() != Qt::RightToLeft) return logical;
  return QRectF(width() - logical.right(), logical.top(), logical.width(), logical.height());
}

void TlChatListItem::placeChildren() {
  const QSize avatarSize = avatar_->sizeHint();
  // Centres by the circle's diameter, not by the widget's height, which can be larger.
  const double d = TlAvatar::diameter(avatarSizeOf(config_.dense));
  // The avatar widget's spare pixel for the online dot lies on its end side.
  avatar_->setGeometry(visual(QRectF(kChatListItemPadH, (height() - d) / 2, avatarSize.width(), avatarSize.height())).toRect());
  const Geometry g = partsGeometry();
  if (tickMark_) {
    const QRectF r(g.trailing.left(), g.trailing.top() + (kNameLine - kChatListItemIcon) / 2, kChatListItemIcon, kChatListItemIcon);
    tickMark_->setGeometry(visual(r).toRect());
  }
  if (badge_) {
    const QSize size = badge_->sizeHint();
    // Undoes the subtraction in partsGeometry: a 20 px badge in a 200 px column ends the preview
    // at 172 and starts at 180.
    const QRectF r(g.preview.right() + 8, g.preview.top() + (kPreviewLine - size.height()) / 2, size.width(),
                   size.height());
    badge_->setGeometry(visual(r).toRect());
  }
}

void TlChatListItem::resizeEvent(QResizeEvent* event) {
  placeChildren();
  KitWidget::resizeEvent(event);
}

void TlChatListItem::changeEvent(QEvent* event) {
  // A change of direction need not resize the row, so without this the child widgets would stay on
  // the old side while the painted parts move.
  if (event->type() == QEvent::LayoutDirectionChange) placeChildren();
  KitWidget::changeEvent(event);
}

void TlChatListItem::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor surface = config_.selected ? c.brand100 : c.surface;
  // Press is tested before hover because a pressed row is usually hovered too. A selected row
  // keeps its colour in either state.
  if (pressed_ && config_.onTap && !config_.selected) {
    surface = c.surfaceSunken;
  } else if (hovered_ && config_.onTap) {
    surface = config_.selected ? c.brand100 : c.bg;
  }
  // Must cover the whole row: with WA_OpaquePaintEvent set, Qt does not clear the background
  // first.
  painter.fillRect(rect(), surface);

  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  const Qt::Alignment end = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
  const Geometry g = partsGeometry();
  drawTextLine(painter, visual(g.title), config_.title, titleStyle(), c.ink, start);
  if (config_.muted) TalvioIcons::paint(painter, visual(g.bell), tlIcon("bell-off"), c.inkMuted, kChatListItemIcon);
  if (config_.time) {
    drawTextLine(painter, visual(g.time), *config_.time, timeStyle(emphasised()),
                 emphasised() ? c.brand600 : c.inkMuted, end);
  }
  drawTextLine(painter, visual(g.preview), config_.preview, chatPreviewStyle(), emphasised() ? c.ink : c.inkMuted, start);
  // The pin's box stays null unless partsGeometry gave it a place.
  if (!g.pin.isNull()) TalvioIcons::paint(painter, visual(g.pin), tlIcon("pin"), c.inkMuted, kChatListItemIcon);
}

QAccessible::State TlChatListItem::accessibleState() const {
  QAccessible::State state;
  state.selected = config_.selected;
  return state;
}

bool TlChatListItem::accessiblePress() {
  if (!config_.onTap) return false;
  config_.onTap();
  return true;
}

QStringList TlChatListItem::accessibleCustomActions() const {
  QStringList names;
  // The map is sorted by label, so actions are listed in that order, not in the order they were
  // added.
  for (const auto& [label, action] : config_.semanticActions) names << label;
  return names;
}

bool TlChatListItem::runAccessibleCustomAction(const QString& name) {
  const auto it = config_.semanticActions.find(name);
  // An unknown label or an empty action reports false instead of being called.
  if (it == config_.semanticActions.end() || !it->second) return false;
  it->second();
  return true;
}

void TlChatListItem::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  KitWidget::enterEvent(event);
}

void TlChatListItem::leaveEvent(QEvent* event) {
  hovered_ = false;
  // Drops the press as well, so the pressed colour does not remain once the pointer has left.
  pressed_ = false;
  update();
  KitWidget::leaveEvent(event);
}

void TlChatListItem::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The menu callback runs on press, not on release. The event is accepted even without a
    // callback, so it does not go on to the parent.
    if (config_.onContextMenu) config_.onContextMenu(event->position().toPoint());
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) return KitWidget::mousePressEvent(event);
  pressed_ = true;
  update();
  event->accept();
}

void TlChatListItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return KitWidget::mouseReleaseEvent(event);
  // Keeps the old value because the flag is cleared before onTap runs. A tap needs both a press
  // that began on this row and a release inside it.
  const bool wasPressed = pressed_;
  pressed_ = false;
  update();
  if (wasPressed && rect().contains(event->position().toPoint()) && config_.onTap) config_.onTap();
  event->accept();
}

void TlChatListItem::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Auto-repeat is left out, so holding the key opens the chat once; unhandled keys go to the base
  // class.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && config_.onTap &&
      !event->isAutoRepeat()) {
    config_.onTap();
    return;
  }
  KitWidget::keyPressEvent(event);
}

}  // namespace talvio
