/*
 * Empties and rebuilds layouts without letting the keyboard focus wander. A FocusKeeper marks the
 * focus widget with a property; clearLayout() sees the mark, parks the widget it took from the
 * layout off screen and notes it in a second property. The keeper's destructor reads that note,
 * focuses a replacement and disposes of the old widget, so the keeper must be constructed before
 * the clearing and outlive the rebuild.
 */
#include "core/widgets/layout_clearing.h"

#include "core/widgets/focus_order.h"

#include <QApplication>
#include <QLayout>
#include <QWidget>

namespace talvio {

namespace {

// Set on the focus widget while a keeper holds it; names the laid-out widget kept for it.
constexpr const char* kFocusKeptProperty = "talvioFocusKept";
constexpr const char* kFocusKeptItemProperty = "talvioFocusKeptItem";

bool holds(const QLayout* layout, const QWidget* widget) {
  if (!layout) return false;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == widget || holds(item->layout(), widget)) return true;
  }
  return false;
}

}  // namespace

void showLaidOut(QWidget* container) {
  if (!container || !container->isVisible()) return;
  for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    // What a shown layout took in shows with a queued call, unless someone
    // hid it on purpose.
    if (child->isHidden() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide) && holds(container->layout(), child)) {
      child->show();
    }
    // Runs after the child was shown, because the call returns at once for an invisible container.
    showLaidOut(child);
  }
}

void clearLayout(QLayout* layout) {
  QWidget* focus = QApplication::focusWidget();
  const bool keeping = focus && focus->property(kFocusKeptProperty).toBool();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      if (keeping && (widget == focus || widget->isAncestorOf(focus))) {
        // Out of sight, still there and focused, until the keeper hands the focus on.
        widget->move(-100000, -100000);
        focus->setProperty(kFocusKeptItemProperty, QVariant::fromValue<QObject*>(widget));
      } else {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
      }
    }
    // For a nested layout the item is the layout itself, so it must be emptied before the delete
    // below.
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

QWidget* sameControl(QWidget* within, const QString& key, const QWidget* except) {
  if (!within) return nullptr;
  // Comes before the key test so that callers with an empty key, who fall back to
  // FocusOrder::stops(), also find the new widgets shown.
  showLaidOut(within);
  if (key.isEmpty()) return nullptr;
  for (QWidget* same : within->findChildren<QWidget*>(key)) {
    if (except && (same == except || except->isAncestorOf(same))) continue;
    if (same->isVisible() && same->isEnabled() && (same->focusPolicy() & Qt::TabFocus)) return same;
  }
  return nullptr;
}

void handFocusOver(QWidget* from, QWidget* to) {
  QWidget* focus = QApplication::focusWidget();
  if (!from || !to || !focus || !(from == focus || from->isAncestorOf(focus))) return;
  to->show();
  QWidget* next = sameControl(to, focus->objectName());
  if (!next) {
    const QList<QWidget*> stops = FocusOrder::stops(to);
    if (!stops.isEmpty()) next = stops.front();
  }
  if (next) next->setFocus(Qt::OtherFocusReason);
}

FocusKeeper::FocusKeeper(QWidget* container) : container_(container) {
  QWidget* focus = QApplication::focusWidget();
  // isAncestorOf() is false for the widget itself, so a container that holds the focus directly is
  // not kept.
  if (!container || !focus || !container->isAncestorOf(focus)) return;
  focus_ = focus;
  key_ = focus->objectName();
  focus->setProperty(kFocusKeptProperty, true);
}

FocusKeeper::~FocusKeeper() {
  if (!focus_) return;
  focus_->setProperty(kFocusKeptProperty, QVariant());
  auto* kept = qobject_cast<QWidget*>(focus_->property(kFocusKeptItemProperty).value<QObject*>());
  focus_->setProperty(kFocusKeptItemProperty, QVariant());
  if (!kept) return;  // The control stayed: nothing to hand over.
  QWidget* next = sameControl(container_, key_, kept);
  if (!next && container_) {
    const QList<QWidget*> stops = FocusOrder::stops(container_);
    for (QWidget* stop : stops) {
      if (stop != kept && !kept->isAncestorOf(stop)) {
        next = stop;
        break;
      }
    }
  }
  // Focus that moved elsewhere during the rebuild is left there. The handover precedes hide(),
  // which would otherwise send the focus on through the window.
  if (next && QApplication::focusWidget() == focus_) next->setFocus(Qt::OtherFocusReason);
  kept->hide();
  kept->setParent(nullptr);
  kept->deleteLater();
}

}  // namespace talvio
