#include "core/router/navigator_view.h"

#include "core/domain/width_class.h"

#include <QEasingCurve>
#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QVariantAnimation>

namespace talvio {

namespace {

constexpr const char* kNavigatorInitialFocus = "talvio.initialFocus";
constexpr int kNavigatorFocusAttempts = 30;
constexpr std::chrono::milliseconds kNavigatorFocusRetry{100};

constexpr int transitionMs = 250;
// The entering page starts this share of the width to the side.
constexpr double slideShare = 0.25;

}  // namespace

NavigatorView::NavigatorView(const QString& navigatorKey, PageFactory factory, QWidget* parent)
    : QWidget(parent), factory_(std::move(factory)) {
  setObjectName(QStringLiteral("router.navigator.") + navigatorKey);
}

NavigatorView::~NavigatorView() {
  watchForUserFocus(false);
  if (transition_) transition_->stop();
}

QWidget* NavigatorView::topPage() const { return entries_.empty() ? nullptr : entries_.back().widget.data(); }

QWidget* NavigatorView::pageFor(const QString& key) const {
  for (const Entry& entry : entries_) {
    if (entry.key == key) return entry.widget;
  }
  return nullptr;
}

void NavigatorView::setPages(const std::vector<PageSpec>& pages) {
  finishTransition();
  QWidget* const oldTop = topPage();
  QWidget* const focusBefore = QApplication::focusWidget();
  const bool focusOnOldTop = !focusBefore || (oldTop && oldTop->isAncestorOf(focusBefore));
  const PageKind oldTopKind = entries_.empty() ? PageKind::plain : entries_.back().kind;

  std::vector<Entry> next;
  next.reserve(pages.size());
  QWidget* created = nullptr;
  for (const PageSpec& page : pages) {
    auto kept = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& entry) { return entry.key == page.key && entry.widget; });
    if (kept != entries_.end()) {
      next.push_back(std::move(*kept));
      entries_.erase(kept);
      continue;
    }
    created = factory_(page);
    created->setParent(this);
    created->setProperty(pageKeyProperty, page.key);
    next.push_back(Entry{page.key, created, page.kind});
  }
  // What is left has left the stack.
  std::vector<Entry> gone = std::exchange(entries_, std::move(next));
  QWidget* const newTop = topPage();
  const bool oldTopStays = oldTop && pageFor(oldTop->property(pageKeyProperty).toString()) == oldTop;

  const bool animate = isVisible() && !WidthClassContext::isTwoPane(*this) && oldTop && newTop && oldTop != newTop;
  const bool pushed = animate && newTop == created && oldTopStays && entries_.back().kind == PageKind::adaptive;
  const bool popped = animate && newTop != created && !oldTopStays && oldTopKind == PageKind::adaptive;

  for (Entry& entry : gone) {
    if (popped && entry.widget == oldTop) continue;
    discard(entry.widget);
  }
  layoutPages();
  if (pushed) {
    slide(newTop, oldTop, true);
  } else if (popped) {
    slide(oldTop, newTop, false);
  }
  // The focus was on the page that went: the new top page takes it.
  if (newTop != oldTop && focusOnOldTop) QTimer::singleShot(0, this, [this] { settleFocus(); });
}

void NavigatorView::markInitialFocus(QWidget* control) {
  if (control) control->setProperty(kNavigatorInitialFocus, true);
}

void NavigatorView::settleFocus(int attempt, quint64 run) {
  if (attempt == 0) {
    run = settling_ = ++runs_;
  } else if (run != settling_) {
    // A newer settling took over, or the user moved the focus.
    return;
  }
  QWidget* page = topPage();
  if (!page || !page->isVisible() || !window()->isActiveWindow()) return watchForUserFocus(false);
  QWidget* focus = QApplication::focusWidget();
  // The focus moved on meanwhile: it stays where it went.
  if (attempt > 0 && focus != settled_.data()) return watchForUserFocus(false);
  for (QWidget* marked : page->findChildren<QWidget*>()) {
    if (marked->property(kNavigatorInitialFocus).toBool() && marked->isVisible() && marked->isEnabled()) {
      if (!focus || (focus != marked && !marked->isAncestorOf(focus))) placeFocus(marked);
      return watchForUserFocus(false);
    }
  }
  // The marked control may still be loading (a list of chats): look again for a while.
  if (attempt < kNavigatorFocusAttempts) {
    watchForUserFocus(true);
    QTimer::singleShot(kNavigatorFocusRetry, this, [this, attempt, run] { settleFocus(attempt + 1, run); });
  } else {
    watchForUserFocus(false);
  }
  if (attempt > 0) return;
  // Meanwhile a control of the page that took the focus itself keeps it, else the first stop takes it.
  if (!focus || !page->isAncestorOf(focus)) {
    for (QWidget* w = page->nextInFocusChain(); w && w != page && page->isAncestorOf(w); w = w->nextInFocusChain()) {
      if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
        placeFocus(w);
        break;
      }
    }
  }
  settled_ = QApplication::focusWidget();
}

void NavigatorView::placeFocus(QWidget* control) {
  placing_ = true;
  control->setFocus(Qt::TabFocusReason);
  placing_ = false;
}

void NavigatorView::watchForUserFocus(bool on) {
  if (on == watching_) return;
  watching_ = on;
  if (on) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool NavigatorView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && !placing_) {
    // Keys, clicks and shortcuts are the user's; a control handing the focus
    // to its rebuilt self is not. The user's move ends the waiting for the
    // marked control, even when it lands where the settling put the focus.
    switch (static_cast<QFocusEvent*>(event)->reason()) {
      case Qt::TabFocusReason:
      case Qt::BacktabFocusReason:
      case Qt::MouseFocusReason:
      case Qt::ShortcutFocusReason:
        settling_ = 0;
        watchForUserFocus(false);
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void NavigatorView::discard(QWidget* page) {
  if (!page) return;
  // Later: the page may be the one whose button asked for this navigation.
  page->hide();
  page->deleteLater();
}

void NavigatorView::layoutPages() {
  QWidget* top = topPage();
  for (const Entry& entry : entries_) {
    if (!entry.widget) continue;
    entry.widget->setGeometry(rect());
    entry.widget->setVisible(entry.widget == top);
  }
}

void NavigatorView::slide(QWidget* moving, QWidget* beneath, bool entering) {
  beneath->show();
  moving->show();
  moving->raise();
  if (!entering) leaving_ = moving;
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(transitionMs);
  animation->setEasingCurve(entering ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  animation->setStartValue(entering ? slideShare : 0.0);
  animation->setEndValue(entering ? 0.0 : slideShare);
  QPointer<QWidget> movingPage = moving;
  connect(animation, &QVariantAnimation::valueChanged, this, [this, movingPage](const QVariant& value) {
    if (movingPage) movingPage->move(static_cast<int>(value.toDouble() * width()), 0);
  });
  connect(animation, &QVariantAnimation::finished, this, &NavigatorView::finishTransition);
  transition_ = animation;
  animation->start();
}

void NavigatorView::finishTransition() {
  if (QVariantAnimation* animation = transition_) {
    transition_ = nullptr;
    animation->disconnect(this);
    animation->stop();
    animation->deleteLater();
  }
  // A page that left stays only for its way out.
  discard(leaving_);
  leaving_ = nullptr;
  layoutPages();
}

void NavigatorView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!transition_) layoutPages();
}

}  // namespace talvio
