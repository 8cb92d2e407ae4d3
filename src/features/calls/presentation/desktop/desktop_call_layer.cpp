#include "features/calls/presentation/desktop/desktop_call_layer.h"

#include "features/calls/application/call_actions.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/application/call_providers.h"
#include "features/calls/presentation/desktop/desktop_call_window.h"
#include "features/calls/presentation/desktop/desktop_incoming_card.h"
#include "features/calls/presentation/widgets/call_widgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kCallLayerMargin = 20;
constexpr int kCallPanelInset = 48;

// Dims the app behind the panel and swallows every pointer event.
class CallScrim final : public QWidget {
 public:
  CallScrim() {
    setObjectName(QStringLiteral("call.scrim"));
    setAttribute(Qt::WA_NoMousePropagation);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), CallPalette::scrim); }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void wheelEvent(QWheelEvent* event) override { event->accept(); }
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
}

QSize DesktopCallLayer::panelSize(QSize own, QSize available, bool maximised) {
  if (maximised) return available;
  return {std::max(0, std::min(own.width(), available.width() - kCallPanelInset)),
          std::max(0, std::min(own.height(), available.height() - kCallPanelInset))};
}

void DesktopCallLayer::dropCard() {
  if (card_) {
    card_->hide();
    card_->setParent(nullptr);
    card_->deleteLater();
  }
  card_ = nullptr;
}

void DesktopCallLayer::dropPanel() {
  if (scrim_) {
    scrim_->hide();
    scrim_->setParent(nullptr);
    scrim_->deleteLater();
  }
  scrim_ = nullptr;
  panel_ = nullptr;
  window_ = nullptr;
}

void DesktopCallLayer::show(const InAppCallView& view) {
  view_ = view;
  auto act = lifetime_.bind([this](CallWindowAction action) {
    if (host_) host_->act(action);
  });
  if (view.surface != CallWindowSurface::card || !view.call) dropCard();
  if (view.surface != CallWindowSurface::window || !view.call) dropPanel();
  if (view.surface == CallWindowSurface::card && view.call) {
    if (card_) {
      card_->setCall(*view.call);
    } else {
      card_ = new DesktopIncomingCard(*view.call, act, this);
      card_->show();
    }
  }
  if (view.surface == CallWindowSurface::window && view.call) {
    DesktopCallChrome chrome{view.maximised, lifetime_.bind([this] { host_->minimise(); }),
                             lifetime_.bind([this] { host_->toggleMaximise(); })};
    if (!scrim_) {
      scrim_ = new CallScrim;
      scrim_->setParent(this);
      panel_ = new QWidget(scrim_);
      panel_->setObjectName(QStringLiteral("call.panel"));
      auto* column = new QVBoxLayout(panel_);
      column->setContentsMargins(0, 0, 0, 0);
      window_ = new DesktopCallWindow(*view.call, act, chrome, container_.read(callVideoProvider));
      window_->installEventFilter(this);
      column->addWidget(window_);
    } else {
      window_->setChrome(chrome);
      window_->setCall(*view.call);
    }
    scrim_->setVisible(!view.minimised);
  }
  place();
  if (view.focusRequests != actedFocusRequests_) {
    actedFocusRequests_ = view.focusRequests;
    if (view.surface == CallWindowSurface::window && !view.minimised) {
      QTimer::singleShot(0, this, [this] {
        if (window_ && view_.surface == CallWindowSurface::window && !view_.minimised) {
          window_->setFocus(Qt::OtherFocusReason);
          if (QWidget* next = window_->nextInFocusChain(); next && window_->isAncestorOf(next)) next->setFocus();
        }
      });
    }
  }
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
