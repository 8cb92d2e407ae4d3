/*
 * Reveals a row's actions by sliding its content sideways off a panel at the end edge. The event
 * filter turns mouse moves into drag deltas, and both drags and animation steps go through
 * setPosition, which stores a fraction from 0 (closed) to 1 (open) that relayout converts to
 * pixels. Rows of one list share a holder with the open chat's id: opening a row writes it, and
 * other revealed rows listening to it close.
 */
#include "features/chats/presentation/chat_list/chat_list_swipeable.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/layout_clearing.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvio {

// Shared by all rows; when set, opening and closing jump to the end position.
bool ChatListSwipeable::reduceMotion_ = false;

namespace {
// Past this many pixels a horizontal press becomes a drag.
constexpr double kDragSlop = 8;

// Closes the row on a tap instead of letting the tap open the chat.
class TapCatcher final : public QWidget {
 public:
  TapCatcher(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override { onTap_(); }

 private:
  std::function<void()> onTap_;
};
}  // namespace

ChatSwipeActionButton::ChatSwipeActionButton(ChatSwipeAction action, std::function<void()> onPressed, QWidget* parent)
    : KitWidget(parent), action_(std::move(action)), onPressed_(std::move(onPressed)) {
  setKey(action_.key);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

bool ChatSwipeActionButton::accessiblePress() {
  if (onPressed_) onPressed_();
  return true;
}

void ChatSwipeActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TalvioColors c = colors();
  painter.fillRect(rect(), c.role(action_.background));
  const QColor ink = c.role(action_.foreground);
  constexpr double icon = 20;
  const TextStyle label = TalvioTypography::caption();
  // Centres the icon, a gap of 4 and a 16 high label as one block of 40: in a button 72 high it
  // starts at 16.
  const double top = height() / 2.0 - (icon + 4 + 16) / 2.0;
  TalvioIcons::paint(painter, QRectF((width() - icon) / 2.0, top, icon, icon), action_.icon, ink, icon);
  drawTextLine(painter, QRectF(4, top + icon + 4, width() - 8, 16), action_.label, label, ink, Qt::AlignHCenter);
  if (hasFocus()) {
    painter.setPen(QPen(c.brand600, 2));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void ChatSwipeActionButton::mouseReleaseEvent(QMouseEvent* event) {
  // Sliding off the button before letting go cancels the press.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPressed_) onPressed_();
}

void ChatSwipeActionButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      onPressed_) {
    onPressed_();
    return;
  }
  KitWidget::keyPressEvent(event);
}

ChatListSwipeable::ChatListSwipeable(QString chatId, QWidget* content, std::shared_ptr<OpenRowHolder> holder,
                                     QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), content_(content) {
  // Reparenting makes this widget the owner of the content.
  content_->setParent(this);
  content_->installEventFilter(this);
  animation_.setDuration(durationMs);
  animation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setPosition(v.toDouble()); });
  setHolder(std::move(holder));
}

void ChatListSwipeable::setHolder(std::shared_ptr<OpenRowHolder> holder) {
  // Setting the same holder again keeps the subscription. Otherwise the old one is cancelled
  // first, so the row never follows two lists; with a null holder it opens and closes on its own.
  if (holder == holder_) return;
  holderSubscription_.cancel();
  holder_ = std::move(holder);
  if (holder_) {
    holderSubscription_ = holder_->changes().listen([this](const std::optional<QString>& id) { onOpenRowChanged(id); });
  }
}

void ChatListSwipeable::setActions(std::vector<ChatSwipeAction> actions) {
  actions_ = std::move(actions);
  // A closed row only notes that its buttons are out of date; relayout rebuilds them at once if
  // the row is revealed, otherwise at the next reveal.
  panelStale_ = true;
  relayout();
}

void ChatListSwipeable::buildPanel() {
  if (!panel_) {
    panel_ = new QWidget(this);
    panel_->setLayout(new QHBoxLayout);
    panel_->layout()->setContentsMargins(0, 0, 0, 0);
    panel_->layout()->setSpacing(0);
    // Under the content, which slides off it.
    panel_->lower();
    tapCatcher_ = new TapCatcher([this] { close(); }, this);
  }
  if (!std::exchange(panelStale_, false)) return;
  clearLayout(panel_->layout());
  for (const ChatSwipeAction& action : actions_) {
    // Copied into the button's callback, which then does not depend on actions_ staying unchanged.
    auto run = action.run;
    panel_->layout()->addWidget(new ChatSwipeActionButton(action, [this, run] {
      close();
      if (run) run();
    }));
  }
}

void ChatListSwipeable::setEnabledSwipe(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    // Stopped first, as a running animation would move the row away from 0 again.
    animation_.stop();
    setPosition(0);
  }
}

// Turns a physical direction into progress: left to right, the row opens by moving left, so a
// negative delta has to count as positive.
double ChatListSwipeable::openingSign() const { return layoutDirection() == Qt::RightToLeft ? 1.0 : -1.0; }

// The pointer takes over from wherever the animation had brought the row.
void ChatListSwipeable::onDragStart() { animation_.stop(); }

void ChatListSwipeable::onDragUpdate(double delta) {
  // Nothing to reveal yet: a drag would divide by zero.
  if (!enabled_ || panelWidth_ <= 0) return;
  // Pixels become a share of the panel: left to right, a delta of -54 on a panel of 216 adds 0.25.
  // The clamp stops the row at both ends.
  setPosition(std::clamp(position_ + openingSign() * delta / panelWidth_, 0.0, 1.0));
}

void ChatListSwipeable::onDragEnd(double velocity) {
  if (!enabled_ || panelWidth_ <= 0) return;
  // After the sign change, positive means opening. A fling beats the position: at 500 towards
  // opening the row opens even from 0.1. A slower release goes by position, where 0.5 opens and
  // exactly 0.4 closes.
  const double v = velocity * openingSign();
  if (v > flingVelocity) {
    open();
  } else if (v < -flingVelocity) {
    close();
  } else if (position_ > openThreshold) {
    open();
  } else {
    close();
  }
}

void ChatListSwipeable::open() {
  // Announced before moving, so the previously open row starts to close along with this one
  // opening.
  if (holder_) holder_->set(chatId_);
  animateTo(1);
}

void ChatListSwipeable::close() {
  // Clears the holder only while it still names this row. A row closing because another opened
  // would otherwise erase the new row's id.
  if (holder_ && holder_->value() == chatId_) holder_->set(std::nullopt);
  animateTo(0);
}

void ChatListSwipeable::onOpenRowChanged(const std::optional<QString>& id) {
  // An empty id differs from every chat id, so clearing the holder also closes a revealed row. The
  // position check spares rows that are already closed.
  if (id != chatId_ && position_ > 0) close();
}

void ChatListSwipeable::animateTo(double target) {
  animation_.stop();
  if (reduceMotion_ || position_ == target) {
    setPosition(target);
    return;
  }
  // Starts from the current position, so reversing halfway does not jump.
  animation_.setStartValue(position_);
  animation_.setEndValue(target);
  animation_.start();
}

void ChatListSwipeable::setPosition(double position) {
  position_ = position;
  relayout();
}

void ChatListSwipeable::relayout() {
  // At least 1, so a row without actions does not divide by zero; its panel width is still 0.
  const int count = std::max<int>(1, static_cast<int>(actions_.size()));
  const int widthLimit = width() > 0 ? width() / count : actionWidth;
  // Large text widens the actions only as far as the row allows. Three actions at scale 1.5 want
  // 108 each, but in a row 300 wide they get 100, for a panel of 300.
  const int action = std::min(static_cast<int>(actionWidth * textScale_), widthLimit);
  panelWidth_ = action * static_cast<int>(actions_.size());
  // The position is a share of the panel, so an open row stays fully open when the panel width
  // changes.
  const int shift = static_cast<int>(position_ * panelWidth_);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  content_->setGeometry(rtl ? shift : -shift, 0, width(), height());
  const bool revealed = position_ > 0;
  // Most rows are never swiped: their actions are built when first revealed.
  if (revealed) buildPanel();
  // Never revealed so far: only the content needs placing.
  if (!panel_) return;
  panel_->setGeometry(rtl ? 0 : width() - panelWidth_, 0, panelWidth_, height());
  panel_->setVisible(revealed);
  tapCatcher_->setGeometry(content_->geometry().intersected(rect()).adjusted(0, 0, rtl ? 0 : -panelWidth_, 0));
  tapCatcher_->setVisible(revealed);
  tapCatcher_->raise();
}

QSize ChatListSwipeable::sizeHint() const { return content_->sizeHint(); }

void ChatListSwipeable::resizeEvent(QResizeEvent*) { relayout(); }

bool ChatListSwipeable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this || !enabled_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        // Global coordinates, because the content moves under the pointer and local ones would
        // shift with it.
        pressAt_ = mouse->globalPosition();
        lastAt_ = pressAt_;
        lastMs_ = QDateTime::currentMSecsSinceEpoch();
        velocity_ = 0;
        dragging_ = false;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!pressAt_) break;
      const QPointF at = mouse->globalPosition();
      // The drag must pass the slop and be more sideways than vertical: 9 across and 4 down starts
      // it, 9 across and 12 down does not. Until then events pass on, so the content still sees
      // clicks.
      if (!dragging_ && std::abs(at.x() - pressAt_->x()) > kDragSlop &&
          std::abs(at.x() - pressAt_->x()) > std::abs(at.y() - pressAt_->y())) {
        dragging_ = true;
        onDragStart();
      }
      if (dragging_) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // lastAt_ is still the press point on the first drag step, so the row catches up with the
        // slop distance.
        const double dx = at.x() - lastAt_->x();
        // Two moves within one millisecond keep the earlier velocity instead of dividing by zero.
        // For example, 12 pixels in 16 ms give 750 per second.
        if (now > lastMs_) velocity_ = dx * 1000.0 / static_cast<double>(now - lastMs_);
        lastAt_ = at;
        lastMs_ = now;
        onDragUpdate(dx);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      const bool wasDragging = dragging_;
      pressAt_.reset();
      dragging_ = false;
      if (wasDragging) {
        onDragEnd(velocity_);
        // The release ends the drag; it is not a tap on the row.
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace talvio
