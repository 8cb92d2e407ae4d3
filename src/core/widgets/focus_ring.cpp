/*
 * Draws the focus rings of controls on one overlay per window instead of in the controls
 * themselves. A FocusRing tracks whether the focus is in its control; refresh combines that with
 * the keyboard mode of FocusHighlight and adds the ring to the overlay of the control's window or
 * takes it out. The overlay asks its rings for their geometry whenever it paints, so a moved
 * control needs only a repaint, which the ring's event filter requests.
 */
#include "core/widgets/focus_ring.h"

#include "core/theme/theme_scope.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace talvio {

namespace {

constexpr const char* overlayName = "talvio.focusRingOverlay";

// Paints every shown ring of one window above its content; mouse events pass through.
class FocusRingOverlay final : public QWidget {
 public:
  explicit FocusRingOverlay(QWidget* window) : QWidget(window) {
    setObjectName(QLatin1String(overlayName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    show();
    raise();
  }

  // The overlay is found by name among the window's direct children, so the window owns it and no
  // separate registry is needed. Without create, a window that has no overlay gives nullptr.
  static FocusRingOverlay* of(QWidget* window, bool create) {
    if (!window) return nullptr;
    if (auto* existing = window->findChild<FocusRingOverlay*>(QLatin1String(overlayName), Qt::FindDirectChildrenOnly)) {
      return existing;
    }
    return create ? new FocusRingOverlay(window) : nullptr;
  }

  void add(FocusRing* ring) {
    if (std::find(rings_.begin(), rings_.end(), ring) == rings_.end()) rings_.push_back(ring);
    raise();
    update();
  }
  void remove(FocusRing* ring) {
    rings_.erase(std::remove(rings_.begin(), rings_.end(), ring), rings_.end());
    update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent()) {
      if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
      // Widgets added later would cover the overlay.
      if (event->type() == QEvent::ChildAdded)
        QMetaObject::invokeMethod(
            this, [this] { raise(); }, Qt::QueuedConnection);
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    rings_.erase(std::remove(rings_.begin(), rings_.end(), nullptr), rings_.end());
    for (const auto& ring : rings_) {
      QWidget* control = ring->control();
      if (!ring->isShown() || !control || !control->isVisible()) continue;
      // ringRect is in the control's coordinates. The overlay starts at the window's origin, so
      // mapping to the window gives overlay coordinates.
      const QRectF rect = ring->ringRect().translated(control->mapTo(parentWidget(), QPoint(0, 0)));
      // The clip set below belongs to this ring alone; restore drops it before the next ring is
      // painted.
      painter.save();
      // Rings stay inside the scroll area that shows their control.
      for (QWidget* w = control->parentWidget(); w && w != parentWidget(); w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
          const QWidget* viewport = area->viewport();
          painter.setClipRect(QRect(viewport->mapTo(parentWidget(), QPoint(0, 0)), viewport->size()));
          break;
        }
      }
      painter.setPen(QPen(TalvioColorsContext::colors(control).focus, FocusRing::strokeWidth));
      painter.setBrush(Qt::NoBrush);
      // Capped at half of each side, so a large radius on a small control ends in a pill or
      // circle.
      const double radius = std::min({ring->ringRadius(), rect.width() / 2, rect.height() / 2});
      painter.drawRoundedRect(rect, radius, radius);
      painter.restore();
    }
  }

 private:
  std::vector<QPointer<FocusRing>> rings_;
};

}  // namespace

FocusHighlight& FocusHighlight::instance() {
  // Created on first use and never deleted. Its constructor installs a filter on qApp, so the
  // application object must exist by then.
  static auto* highlight = new FocusHighlight;
  return *highlight;
}

FocusHighlight::FocusHighlight() { qApp->installEventFilter(this); }

void FocusHighlight::setKeyboardMode(bool keyboard) {
  if (keyboard == keyboardMode_) return;
  keyboardMode_ = keyboard;
  Q_EMIT keyboardModeChanged(keyboard);
}

// Sees the events of the whole application before their receivers do; returning false lets them be
// delivered as usual. A press of any key, not just Tab, turns keyboard mode on.
bool FocusHighlight::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      setKeyboardMode(true);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
      setKeyboardMode(false);
      break;
    default:
      break;
  }
  return false;
}

FocusRing::FocusRing(QWidget* control, FocusRingOptions options)
    : QObject(control), control_(control), options_(options) {
  // Follows the control into another window.
  control->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
  connect(&FocusHighlight::instance(), &FocusHighlight::keyboardModeChanged, this, [this] { refresh(); });
  // focusChanged reports only later changes, so a control that already holds the focus is picked
  // up here.
  onFocusChanged(QApplication::focusWidget());
}

FocusRing::~FocusRing() {
  watchAncestors(false);
  if (auto* overlay = FocusRingOverlay::of(window_, false)) overlay->remove(this);
}

void FocusRing::setOptions(FocusRingOptions options) {
  options_ = options;
  refresh();
}

// A given value overrides the tracked focus in isShown. With nullopt the ring follows hasFocus_
// again, which is kept up to date in the meantime.
void FocusRing::setFocused(std::optional<bool> focused) {
  focused_ = focused;
  refresh();
}

bool FocusRing::isShown() const {
  const bool focus = focused_.value_or(hasFocus_);
  return focus && (FocusHighlight::instance().keyboardMode() || !options_.keyboardOnly);
}

QRectF FocusRing::ringRect() const {
  if (!control_) return {};
  // Positive d grows the ring beyond the control, negative d draws it inside. A gap of 2 moves
  // each edge by 3, and ringRadius shifts by the same amount: 8 becomes 11 outside or 5 when
  // inset.
  const double d = options_.inset ? -(options_.gap + 1) : options_.gap + 1;
  return QRectF(control_->rect()).adjusted(-d, -d, d, d);
}

double FocusRing::ringRadius() const {
  const double d = options_.inset ? -(options_.gap + 1) : options_.gap + 1;
  return std::max(0.0, options_.radius + d);
}

void FocusRing::onFocusChanged(QWidget* now) {
  // Focus on a descendant counts too, so moving it between two children of the control changes
  // nothing here.
  const bool focus = control_ && now && (now == control_ || control_->isAncestorOf(now));
  if (focus == hasFocus_) return;
  hasFocus_ = focus;
  refresh();
}

void FocusRing::refresh() {
  if (!control_) return;
  const bool shown = isShown();
  watchAncestors(shown);
  // After a move to another window the ring first leaves the old overlay, or both would go on
  // holding it.
  if (window_ != control_->window()) {
    if (auto* old = FocusRingOverlay::of(window_, false)) old->remove(this);
    window_ = control_->window();
  }
  // An unparented control has no room around it to paint in.
  if (window_ == control_) return;
  // An overlay is created only for a ring that has to show; for a hidden one there is nothing to
  // remove when none exists.
  auto* overlay = FocusRingOverlay::of(window_, shown);
  if (!overlay) return;
  if (shown) {
    overlay->add(this);
  } else {
    overlay->remove(this);
  }
}

void FocusRing::watchAncestors(bool watch) {
  if (watch == watching_) return;
  for (auto& w : watched_) {
    if (w) w->removeEventFilter(this);
  }
  watched_.clear();
  watching_ = watch;
  if (!watch || !control_) return;
  // The control itself is always watched.
  for (QWidget* w = control_->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
    // An ancestor that moves shifts the control within the window without a Move event for the
    // control itself, so each one below the window is watched while the ring shows.
    w->installEventFilter(this);
    watched_.emplace_back(w);
  }
}

bool FocusRing::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
      if (auto* overlay = FocusRingOverlay::of(window_, false)) overlay->update();
      if (event->type() == QEvent::ParentChange) {
        // The parent chain is different now. refresh alone would find watching_ already set and
        // leave the filters on the former ancestors.
        watchAncestors(false);
        refresh();
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace talvio
