/*
 * Turns presses on one round button into either a tap or a hold, and draws the result through a
 * child widget. A left press sets tracking_ and may start holdTimer_; when that fires, holding_ is
 * set and moves and release go to the hold's callbacks instead of onTap. setConfig can arrive in
 * the middle of this, even from inside a callback, so the gesture state lives outside config_ and
 * callbacks are copied before they run. Painting goes from the child back to paintDisc, which
 * combines the press scale with the icon swap.
 */
#include "core/widgets/tl_composer_trailing_button.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_motion.h"
#include "core/widgets/focus_ring.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace talvio {

// The element that scales while pressed; it does not take part in hit testing.
class TlComposer::TrailingButton::ScaleElement final : public QWidget {
 public:
  // The owner is also the Qt parent, so the pointer stays valid for as long as this widget can
  // paint.
  explicit ScaleElement(TrailingButton* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("chat.composer.trailingScale"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    owner_->paintDisc(painter, QRectF(rect()));
  }

 private:
  TrailingButton* owner_;
};

TlComposer::TrailingButton::TrailingButton(QWidget* parent) : KitWidget(parent) {
  setFixedSize(size, size);
  scaleElement_ = new ScaleElement(this);
  // Set once only, because the button's size is fixed.
  scaleElement_->setGeometry(rect());
  ring_ = new FocusRing(this, {999, false, 2, true});
  scaleAnimation_.setDuration(100);
  scaleAnimation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&scaleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    scale_ = v.toDouble();
    scaleElement_->update();
  });
  swap_.setDuration(150);
  swap_.setStartValue(0.0);
  swap_.setEndValue(1.0);
  connect(&swap_, &QVariantAnimation::valueChanged, scaleElement_, [this] { scaleElement_->update(); });
  holdTimer_.setSingleShot(true);
  holdTimer_.setInterval(holdMs);
  connect(&holdTimer_, &QTimer::timeout, this, &TrailingButton::startHold);
}

TlComposer::TrailingButton::~TrailingButton() = default;

QWidget* TlComposer::TrailingButton::scaleElement() const { return scaleElement_; }

// Both sending modes share a glyph, so switching between them starts no cross-fade.
QString TlComposer::TrailingButton::iconOf(TrailingMode mode) {
  return mode == TrailingMode::record ? tlIcon("microphone") : tlIcon("send");
}

void TlComposer::TrailingButton::setConfig(Config config) {
  config_ = std::move(config);
  setKey(config_.key);
  const Look look{iconOf(config_.mode), config_.mode, config_.enabled};
  // The empty check keeps the first configuration from fading in from nothing. previous_ must be
  // saved before look_ is overwritten below, and stopping first restarts a running swap from 0. A
  // change of enabled alone repaints without a fade.
  if (look.icon != look_.icon && !look_.icon.isEmpty() && TalvioMotion::loopsAllowed()) {
    previous_ = look_;
    swap_.stop();
    swap_.start();
  }
  look_ = look;
  // Disabling during a press that has not yet become a hold clears tracking_ and the timer, so
  // neither a tap nor a hold follows from it.
  if (!config_.enabled) {
    setPressed(false);
    if (!holding_) holdTimer_.stop();
  }
  // Reached with Tab; a click leaves the focus in the text field.
  setFocusPolicy(config_.enabled ? Qt::TabFocus : Qt::NoFocus);
  // Changing the focus policy does not take away focus the button already has.
  if (!config_.enabled && hasFocus()) clearFocus();
  setCursor(config_.enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
  setToolTip(config_.label);
  scaleElement_->update();
  notifyAccessibleChange();
}

void TlComposer::TrailingButton::paintDisc(QPainter& painter, const QRectF& box) const {
  const double s = scale_;
  if (swap_.state() == QAbstractAnimation::Running) {
    // The new icon grows in from 0.6 while the old one shrinks away.
    const QEasingCurve curve(QEasingCurve::OutCubic);
    // swap_ itself runs linearly; the easing is applied here. At an eased t of 0.5 both icons have
    // opacity 0.5 and scale 0.8 * s.
    const double t = curve.valueForProgress(swap_.currentValue().toDouble());
    paintLook(painter, box, previous_, 1.0 - t, s * (1.0 - 0.4 * t));
    paintLook(painter, box, look_, t, s * (0.6 + 0.4 * t));
    return;
  }
  paintLook(painter, box, look_, 1.0, s);
}

void TlComposer::TrailingButton::paintLook(QPainter& painter, const QRectF& box, const Look& look, double opacity,
                                           double scale) const {
  const auto c = colors();
  // The rectangle is scaled rather than the painter, so the outline stays 1 px wide. At 0.92 the
  // 44 px disc becomes 40.48 px, centred with 1.76 px free on each side.
  const double side = std::min(box.width(), box.height()) * scale;
  const QRectF disc(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  painter.save();
  painter.setOpacity(opacity);
  const bool filled = look.mode != TrailingMode::record && look.enabled;
  QColor icon;
  if (filled) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.brand600);
    painter.drawEllipse(disc);
    icon = c.onBrand;
  } else {
    painter.setPen(QPen(c.borderStrong, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    icon = look.mode == TrailingMode::record ? c.ink : c.inkMuted;
  }
  TalvioIcons::paint(painter, disc, look.icon, icon, int(std::round(TalvioIcons::controlSize * scale)));
  painter.restore();
}

void TlComposer::TrailingButton::setPressed(bool pressed) {
  tracking_ = pressed;
  const double target = pressed && TalvioMotion::loopsAllowed() ? pressedScale : 1.0;
  scaleAnimation_.stop();
  if (!TalvioMotion::loopsAllowed()) {
    scale_ = target;
    scaleElement_->update();
    return;
  }
  // Starting from the current scale lets a quick release reverse smoothly: let go at 0.95 and it
  // grows from 0.95 to 1 instead of jumping to 0.92 first.
  scaleAnimation_.setStartValue(scale_);
  scaleAnimation_.setEndValue(target);
  scaleAnimation_.start();
}

void TlComposer::TrailingButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !config_.enabled || tracking_) {
    event->ignore();
    return;
  }
  setPressed(true);
  // Taken at the press, not when the hold starts, so movement during the first 300 ms counts in
  // the distance reported later.
  holdOrigin_ = event->position();
  if (holdAttached()) holdTimer_.start();
}

void TlComposer::TrailingButton::startHold() {
  // The configuration may have lost its hold since the timer was started. holding_ is set before
  // the callback so that a setConfig made inside it already sees a hold in progress.
  if (!tracking_ || !config_.hold) return;
  holding_ = true;
  auto onStart = config_.hold->onStart;
  if (onStart) onStart();
}

void TlComposer::TrailingButton::mouseMoveEvent(QMouseEvent* event) {
  if (!holding_ || !config_.hold) return;
  // Negative means toward the row's start in both layouts. Pressed at x = 22 and dragged to -38,
  // dx is -60; in right-to-left, dragging 60 px to the right also gives -60.
  double dx = event->position().x() - holdOrigin_.x();
  if (layoutDirection() == Qt::RightToLeft) dx = -dx;
  auto onMove = config_.hold->onMove;
  if (onMove) onMove(dx);
}

void TlComposer::TrailingButton::endHold(bool cancelled) {
  // Cleared before the callback, so if that hides the button, hideEvent does not also cancel the
  // hold that has just ended.
  holding_ = false;
  if (!config_.hold) return;
  auto callback = cancelled ? config_.hold->onCancel : config_.hold->onEnd;
  if (callback) callback();
}

void TlComposer::TrailingButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tracking_) {
    event->ignore();
    return;
  }
  // Must be read before the timer is stopped, or every quick release would look long. Released
  // after 120 ms the timer is still active and this is a tap; after 450 ms it has fired and the
  // hold ends, wherever the pointer is.
  const bool longPress = holdAttached() && !holdTimer_.isActive();
  holdTimer_.stop();
  setPressed(false);
  if (holding_) {
    endHold(false);
    return;
  }
  if (!longPress && rect().contains(event->position().toPoint())) tap();
}

// A button hidden in mid-press cancels its hold rather than completing it, and a release that
// still arrives is ignored because tracking_ is off.
void TlComposer::TrailingButton::hideEvent(QHideEvent* event) {
  holdTimer_.stop();
  if (tracking_) setPressed(false);
  if (holding_) endHold(true);
  KitWidget::hideEvent(event);
}

void TlComposer::TrailingButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Keys act on the press and never start a hold; auto-repeat is excluded so that a key kept down
  // taps once.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && config_.enabled &&
      !event->isAutoRepeat()) {
    tap();
    return;
  }
  KitWidget::keyPressEvent(event);
}

void TlComposer::TrailingButton::tap() {
  if (!config_.enabled) return;
  // The action may rebuild the composer; run a copy.
  auto action = config_.onTap;
  if (action) action();
}

QAccessible::State TlComposer::TrailingButton::accessibleState() const {
  QAccessible::State state;
  state.disabled = !config_.enabled;
  state.pressed = tracking_;
  return state;
}

// False tells the caller that a disabled button did nothing; true is returned even when no onTap
// is set.
bool TlComposer::TrailingButton::accessiblePress() {
  if (!config_.enabled) return false;
  tap();
  return true;
}

}  // namespace talvio
