/*
 * Covers a window with a child widget that holds one content widget, keeps the user inside it and
 * hands back a result. open() records the focus, takes what lies behind out of the accessibility
 * tree, then places, shows and focuses the content. While the route is open, window resizes arrive
 * through an event filter and lead to place(), and focus changes in the application lead to
 * keepFocusInside(). close() undoes this and delivers the result through both the promise and
 * finished(); closed_ lets that happen once.
 */
#include "core/widgets/tl_modal_route.h"

#include "core/theme/theme_scope.h"
#include "core/widgets/focus_order.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/shadow_painter.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include <QPromise>

#include <QCoro/QCoroFuture>

namespace talvio {

// Width is settled first because the height may depend on it. In an 800x600 window the room is
// 752x552, so a card with a 360x700 hint and no height-for-width gets 360x552 at (220, 24). A
// window smaller than the two margins gives a room of 0, not a negative size.
QRect TlRouteContent::placeIn(const QSize& window) const {
  constexpr int margin = 24;
  const QSize room(std::max(0, window.width() - 2 * margin), std::max(0, window.height() - 2 * margin));
  const int width = std::min(sizeHint().width(), room.width());
  const int height = std::min(hasHeightForWidth() ? heightForWidth(width) : sizeHint().height(), room.height());
  return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

TlModalRoute::TlModalRoute(QWidget* window, QWidget* content)
    : QWidget(window), window_(window), content_(content), promise_(std::make_shared<QPromise<QVariant>>()) {
  promise_->start();
  // The route is a child of the window, so an unhandled mouse event would otherwise travel on to
  // it.
  setAttribute(Qt::WA_NoMousePropagation);
  setFocusPolicy(Qt::NoFocus);
  content_->setParent(this);
  // Tab goes round the content only.
  FocusOrder::setRoot(this);
  window_->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocusInside(now); });
}

TlModalRoute* TlModalRoute::open(QWidget* opener, QWidget* content, const QString& barrierLabel) {
  QWidget* window = opener->window();
  auto* route = new TlModalRoute(window, content);
  route->setAccessibleName(barrierLabel.isEmpty() ? AppLocalizations::ofOrEnglish(opener).kit().cancel()
                                                  : barrierLabel);
  // Read before the content is shown, since showing it can move the focus; close() returns the
  // focus to this widget.
  route->focusBefore_ = QApplication::focusWidget();
  route->hideWhatIsBehind();
  route->place();
  route->show();
  route->raise();
  content->show();
  // The first control that takes focus gets it, unless one asked for it already.
  if (!content->isAncestorOf(QApplication::focusWidget())) {
    // The focus chain is a ring through the whole window, so the walk stops when it leaves the
    // content or comes back to its start.
    if (QWidget* first = content->nextInFocusChain(); first && content->isAncestorOf(first)) {
      QWidget* w = first;
      do {
        if (w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisibleTo(content)) {
          w->setFocus(Qt::TabFocusReason);
          break;
        }
        w = w->nextInFocusChain();
      } while (w != first && content->isAncestorOf(w));
    }
  }
  return route;
}

void TlModalRoute::hideWhatIsBehind() {
  // What the window lays out (the pages) and the routes open under this one.
  QList<QWidget*> behind;
  if (QLayout* layout = window_->layout()) {
    for (int i = 0; i < layout->count(); ++i) {
      if (QWidget* widget = layout->itemAt(i)->widget()) behind.append(widget);
    }
  }
  for (QObject* sibling : window_->children()) {
    auto* other = qobject_cast<TlModalRoute*>(sibling);
    if (other && other != this && !other->closed_) behind.append(other);
  }
  for (QWidget* widget : behind) {
    // A widget that is hidden already belongs to another owner and is not recorded. With route B
    // opened over route A, B records A but not the page A hid, so closing B reveals A and leaves
    // the page hidden.
    if (isHiddenFromAccessibility(widget)) continue;
    setHiddenFromAccessibility(widget, true);
    hiddenBehind_.append(widget);
  }
}

// The search starts at the widget itself and goes up, so with nested routes the innermost one is
// found.
TlModalRoute* TlModalRoute::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* route = qobject_cast<TlModalRoute*>(const_cast<QWidget*>(w))) return route;
  }
  return nullptr;
}

void TlModalRoute::closeFrom(const QWidget* inside, QVariant result) {
  if (auto* route = of(inside)) route->close(std::move(result));
}

void TlModalRoute::close(QVariant result) {
  if (closed_) return;
  // Set before the focus moves, so that keepFocusInside() does not pull it back and other routes
  // stop counting this one as open.
  closed_ = true;
  for (const QPointer<QWidget>& behind : hiddenBehind_) setHiddenFromAccessibility(behind, false);
  hiddenBehind_.clear();
  // Back to where it was before the route goes: hiding a route that holds the
  // focus would pass it through the next widgets of the window on the way.
  if (focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
  hide();
  // The result has to go in before finish(), because a finished promise takes no more results.
  promise_->addResult(result);
  promise_->finish();
  Q_EMIT finished(result);
  // Deferred because close() is often called from a button inside the content, whose handler is
  // still running.
  deleteLater();
}

QCoro::Task<QVariant> TlModalRoute::result() {
  // Nothing of the route is used after the wait: it may be deleted by then.
  auto promise = promise_;
  QFuture<QVariant> future = promise->future();
  co_return co_await future;
}

void TlModalRoute::place() {
  // The window may be on its way out, in which case the guarded pointer is null.
  if (!window_) return;
  setGeometry(window_->rect());
  if (auto* card = qobject_cast<TlRouteContent*>(content_)) {
    content_->setGeometry(card->placeIn(size()));
  } else {
    // Plain content gets the same 24 px margins: in a 1000x700 window a 400x800 hint becomes
    // 400x652 at (300, 24).
    const QSize hint = content_->sizeHint().boundedTo(size() - QSize(48, 48));
    content_->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
  }
  update();
}

void TlModalRoute::keepFocusInside(QWidget* now) {
  // A null `now` means that no widget of the application has the focus; that and focus in another
  // window are left alone.
  if (closed_ || !now || now->window() != window()) return;
  if (this == now || isAncestorOf(now)) return;
  // A route opened above this one keeps its own focus.
  for (QObject* sibling : parent()->children()) {
    auto* other = qobject_cast<TlModalRoute*>(sibling);
    if (other && other != this && !other->closed_ && other->isAncestorOf(now)) return;
  }
  if (focusBefore_ == now) return;
  // Moving the focus emits focusChanged and so re-enters this method, which returns early because
  // the new widget lies inside the route.
  content_->setFocus(Qt::OtherFocusReason);
  if (QWidget* next = content_->nextInFocusChain(); next && content_->isAncestorOf(next)) {
    next->setFocus(Qt::TabFocusReason);
  }
}

bool TlModalRoute::focusNextPrevChild(bool next) { return FocusOrder::step(this, next); }

void TlModalRoute::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  auto* card = qobject_cast<TlRouteContent*>(content_);
  if (!card || card->dimsWindow()) painter.fillRect(rect(), TalvioColorsContext::colors(this).overlay);
  // Painted here because a widget cannot draw outside its own rectangle, where the shadow falls.
  if (!card || card->castsShadow()) {
    const double radius = card ? card->cardRadius() : 16;
    ShadowPainter::paint(painter, QRectF(content_->geometry()), radius, TalvioColorsContext::shadows(this).large);
  }
}

void TlModalRoute::mousePressEvent(QMouseEvent* event) {
  // A press that the content ignored also arrives here, in the route's coordinates, so the
  // position decides whether it hit the backdrop.
  if (!content_->geometry().contains(event->position().toPoint()) && dismissible()) {
    close();
    return;
  }
  event->accept();
}

void TlModalRoute::keyPressEvent(QKeyEvent* event) {
  // Escape is consumed even when the content refuses to be dismissed, so it does not reach the
  // widgets behind.
  if (event->key() == Qt::Key_Escape) {
    if (dismissible()) close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TlModalRoute::dismissible() const {
  auto* card = qobject_cast<TlRouteContent*>(content_);
  return !card || card->dismissible();
}

bool TlModalRoute::eventFilter(QObject* watched, QEvent* event) {
  // The window has its new size by the time this event is sent. Returning false lets the window
  // handle the resize too.
  if (watched == window_ && event->type() == QEvent::Resize) place();
  return false;
}

}  // namespace talvio
