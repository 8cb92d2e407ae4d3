#include "features/calls/presentation/desktop/desktop_call_layer.h"

#include "core/widgets/focus_order.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/layout_clearing.h"
#include "features/calls/application/call_actions.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/application/call_providers.h"
#include "features/calls/presentation/desktop/desktop_call_window.h"
#include "features/calls/presentation/desktop/desktop_incoming_card.h"
#include "features/calls/presentation/widgets/call_widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kCallLayerMargin = 20;
constexpr int kCallPanelInset = 48;

// Dims the app behind the panel and swallows every pointer event; not a
// node of its own for assistive technology (the panel in it is).
class CallScrim final : public QWidget {
 public:
  CallScrim() {
    setObjectName(QStringLiteral("call.scrim"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), CallPalette::scrim); }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

// The call panel: holds the focus as a modal route does, Tab going round its
// controls in the order they are laid out.
class CallPanel final : public QWidget {
 public:
  CallPanel() {
    setObjectName(QStringLiteral("call.panel"));
    FocusOrder::setRoot(this);
  }

 protected:
  bool focusNextPrevChild(bool next) override { return FocusOrder::step(this, next); }
};

}  // namespace

DesktopCallLayer::DesktopCallLayer(QWidget* child, ProviderContainer& container, QWidget* parent)
    : QWidget(parent), child_(child), container_(container) {
  setObjectName(QStringLiteral("call.layer"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  if (!container_.read(callsAvailableProvider)) return;
  // Keeps the driver alive while the layer is shown.
  lifetime_ += container_.listen(
      desktopCallWindowsProvider, [](const std::shared_ptr<DesktopCallWindows>&) {}, true);
  host_ = container_.read(inAppCallHostProvider);
  actedFocusRequests_ = host_->view().focusRequests;
  lifetime_ += host_->watchView().listen([this](const InAppCallView& view) { show(view); });
  // Where the focus came from before it went into the call, to go back there after.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (!now || now->window() != window()) return;
    if (holdsFocus(now) && old && !holdsFocus(old) && old->window() == window()) rememberReturn(old);
    // While the panel is open the app behind it takes no focus (a shortcut of the page behind).
    if (panelOpen() && !holdsFocus(now) && child_->isAncestorOf(now)) focusIntoPanel();
  });
  // One key reaches the ringing card, or brings back a call tucked away, from anywhere in the window.
  auto* toCall = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
  toCall->setContext(Qt::WindowShortcut);
  connect(toCall, &QShortcut::activated, this, [this] {
    if (card_) {
      if (QWidget* accept = card_->findChild<QWidget*>(QStringLiteral("call.card.accept"))) {
        accept->setFocus(Qt::ShortcutFocusReason);
      }
    } else if (host_ && view_.surface == CallWindowSurface::window && view_.minimised) {
      host_->focusWindow();
    }
  });
}

bool DesktopCallLayer::holdsFocus(const QWidget* widget) const {
  return widget && ((card_ && (card_ == widget || card_->isAncestorOf(widget))) ||
                    (scrim_ && (scrim_ == widget || scrim_->isAncestorOf(widget))));
}

bool DesktopCallLayer::panelOpen() const { return scrim_ && window_ && !view_.minimised; }

void DesktopCallLayer::focusIntoPanel() {
  if (!panelOpen() || (scrim_ && scrim_->isAncestorOf(QApplication::focusWidget()))) return;
  if (QWidget* first = window_->firstControl()) first->setFocus(Qt::OtherFocusReason);
}

void DesktopCallLayer::rememberReturn(QWidget* widget) {
  returnFocus_ = widget;
  returnFocusKey_ = widget->objectName();
}

void DesktopCallLayer::giveFocusBack(const QWidget* leaving) {
  // Only when the surface that goes holds the focus (hiding it would pass the
  // focus through the next widgets of the window on the way), or when nothing
  // in the window does: a call that ended may have taken its focused control
  // away before the surface goes.
  if (!leaving) return;
  QWidget* focus = window()->focusWidget();
  if (focus && leaving != focus && !leaving->isAncestorOf(focus)) return;
  QWidget* back = returnFocus_ && returnFocus_->isVisible() && !holdsFocus(returnFocus_) ? returnFocus_.data() : nullptr;
  // The page may have built that control again meanwhile (a header after a
  // change of the chat): the one with the same key.
  if (!back) back = sameControl(child_, returnFocusKey_);
  if (back) {
    back->setFocus(Qt::OtherFocusReason);
  } else {
    // Where it came from is gone: the first stop of the app.
    const QList<QWidget*> stops = FocusOrder::stops(child_);
    if (!stops.isEmpty()) stops.front()->setFocus(Qt::OtherFocusReason);
  }
}

QSize DesktopCallLayer::panelSize(QSize own, QSize available, bool maximised) {
  if (maximised) return available;
  return {std::max(0, std::min(own.width(), available.width() - kCallPanelInset)),
          std::max(0, std::min(own.height(), available.height() - kCallPanelInset))};
}

void DesktopCallLayer::dropCard() {
  if (card_) {
    giveFocusBack(card_);
    card_->hide();
    card_->setParent(nullptr);
    card_->deleteLater();
  }
  card_ = nullptr;
}

void DesktopCallLayer::dropPanel() {
  // Gone before the focus goes back, so that nothing pulls it into the panel again.
  QPointer<QWidget> scrim = scrim_;
  scrim_ = nullptr;
  panel_ = nullptr;
  window_ = nullptr;
  if (!scrim) return;
  giveFocusBack(scrim);
  setHiddenFromAccessibility(child_, false);
  scrim->hide();
  scrim->setParent(nullptr);
  scrim->deleteLater();
}

void DesktopCallLayer::show(const InAppCallView& view) {
  view_ = view;
  auto act = lifetime_.bind([this](CallWindowAction action) {
    if (host_) host_->act(action);
  });
  const bool focusRequested = view.focusRequests != actedFocusRequests_;
  actedFocusRequests_ = view.focusRequests;
  // The panel comes first, so that the focus can go from the card straight into it.
  if (view.surface == CallWindowSurface::window && view.call) {
    DesktopCallChrome chrome{view.maximised, lifetime_.bind([this] { host_->minimise(); }),
                             lifetime_.bind([this] { host_->toggleMaximise(); })};
    if (!scrim_) {
      scrim_ = new CallScrim;
      scrim_->setParent(this);
      panel_ = new CallPanel;
      panel_->setParent(scrim_);
      auto* column = new QVBoxLayout(panel_);
      column->setContentsMargins(0, 0, 0, 0);
      window_ = new DesktopCallWindow(*view.call, act, chrome, container_.read(callVideoProvider));
      window_->installEventFilter(this);
      column->addWidget(window_);
    } else {
      window_->setChrome(chrome);
      window_->setCall(*view.call);
    }
    if (view.minimised) giveFocusBack(scrim_);
    scrim_->setVisible(!view.minimised);
    // The app behind the open panel is out of reach, for assistive technology too.
    setHiddenFromAccessibility(child_, !view.minimised);
    place();
    if (focusRequested && !view.minimised) {
      if (QWidget* focus = QApplication::focusWidget(); focus && !holdsFocus(focus)) rememberReturn(focus);
      focusIntoPanel();
    }
  }
  if (view.surface != CallWindowSurface::card || !view.call) dropCard();
  if (view.surface != CallWindowSurface::window || !view.call) dropPanel();
  if (view.surface == CallWindowSurface::card && view.call) {
    if (card_) {
      card_->setCall(*view.call);
    } else {
      card_ = new DesktopIncomingCard(*view.call, act, this);
      card_->show();
      // Read out wherever the focus is; Ctrl+Shift+A goes to it.
      announce(card_, card_->accessibleName());
    }
  }
  place();
}

void DesktopCallLayer::place() {
  if (card_) {
    card_->adjustSize();
    const QSize card = card_->sizeHint().expandedTo(QSize(card_->width(), 0));
    card_->setGeometry(width() - card.width() - kCallLayerMargin, height() - card.height() - kCallLayerMargin,
                       card.width(), card.height());
    card_->raise();
  }
  if (scrim_ && view_.call) {
    scrim_->setGeometry(rect());
    const QSize panel = panelSize(callWindowSize(*view_.call), QWidget::size(), view_.maximised);
    panel_->setGeometry((width() - panel.width()) / 2, (height() - panel.height()) / 2, panel.width(), panel.height());
    scrim_->raise();
  }
}

void DesktopCallLayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

bool DesktopCallLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !window_->confirmingClose()) {
    if (host_) host_->minimise();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace talvio
