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

}  // namespace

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
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

void handFocusOver(QWidget* from, QWidget* to) {
  QWidget* focus = QApplication::focusWidget();
  if (!from || !to || !focus || !(from == focus || from->isAncestorOf(focus))) return;
  to->show();
  const QString key = focus->objectName();
  QWidget* next = nullptr;
  if (!key.isEmpty()) {
    for (QWidget* same : to->findChildren<QWidget*>(key)) {
      if (same->isVisible() && (same->focusPolicy() & Qt::TabFocus)) {
        next = same;
        break;
      }
    }
  }
  if (!next) {
    const QList<QWidget*> stops = FocusOrder::stops(to);
    if (!stops.isEmpty()) next = stops.front();
  }
  if (next) next->setFocus(Qt::OtherFocusReason);
}

FocusKeeper::FocusKeeper(QWidget* container) : container_(container) {
  QWidget* focus = QApplication::focusWidget();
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
  QWidget* next = nullptr;
  if (container_ && !key_.isEmpty()) {
    for (QWidget* same : container_->findChildren<QWidget*>(key_)) {
      if (same != focus_ && !kept->isAncestorOf(same) && same->isVisible() && (same->focusPolicy() & Qt::TabFocus)) {
        next = same;
        break;
      }
    }
  }
  if (!next && container_) {
    const QList<QWidget*> stops = FocusOrder::stops(container_);
    for (QWidget* stop : stops) {
      if (stop != kept && !kept->isAncestorOf(stop)) {
        next = stop;
        break;
      }
    }
  }
  if (next && QApplication::focusWidget() == focus_) next->setFocus(Qt::OtherFocusReason);
  kept->hide();
  kept->setParent(nullptr);
  kept->deleteLater();
}

}  // namespace talvio
