#include "core/widgets/focus_order.h"

#include "core/widgets/layout_clearing.h"
#include "core/widgets/tl_virtual_list.h"

#include <QApplication>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace talvio {

namespace {

constexpr const char* kFocusOrderRootProperty = "talvioFocusOrderRoot";
constexpr const char* kFocusOrderSingleProperty = "talvioFocusOrderSingle";

// The widgets a layout holds, in its order, through nested layouts.
void laidOutWidgets(QLayout* layout, QList<QWidget*>& out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (!item) continue;
    if (QWidget* widget = item->widget()) {
      out.append(widget);
    } else if (QLayout* inner = item->layout()) {
      laidOutWidgets(inner, out);
    }
  }
}

// The child widgets of `parent` in the order they are seen.
QList<QWidget*> childrenInOrder(const QWidget* parent) {
  QList<QWidget*> ordered;
  if (QLayout* layout = parent->layout()) laidOutWidgets(layout, ordered);
  ordered.removeIf([parent](QWidget* w) { return w->parentWidget() != parent; });
  QList<QWidget*> loose;
  for (QObject* object : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && !widget->isWindow() && !ordered.contains(widget)) loose.append(widget);
  }
  std::stable_sort(loose.begin(), loose.end(), [](const QWidget* a, const QWidget* b) {
    const QPoint pa = a->geometry().topLeft();
    const QPoint pb = b->geometry().topLeft();
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  return ordered + loose;
}

bool takesTab(const QWidget* widget) {
  return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->focusProxy();
}

// Every shown widget under `parent` depth first, and whether Tab stops at it.
void walk(const QWidget* parent, QList<QWidget*>& order) {
  for (QWidget* child : childrenInOrder(parent)) {
    if (child->isHidden() || !child->isVisible()) continue;
    order.append(child);
    if (!FocusOrder::isSingleStop(child)) walk(child, order);
  }
}

// Focuses `stop`; a list that is one stop is entered at its row, or passed when empty.
bool enter(QWidget* stop, bool next) {
  if (auto* list = qobject_cast<TlVirtualList*>(stop); list && list->singleTabStop()) return list->enterFromTab();
  stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

}  // namespace

void FocusOrder::setRoot(QWidget* root) { root->setProperty(kFocusOrderRootProperty, true); }

QWidget* FocusOrder::rootOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (w->property(kFocusOrderRootProperty).toBool()) return const_cast<QWidget*>(w);
  }
  return nullptr;
}

void FocusOrder::setSingleStop(QWidget* widget, bool single) { widget->setProperty(kFocusOrderSingleProperty, single); }

bool FocusOrder::isSingleStop(const QWidget* widget) { return widget->property(kFocusOrderSingleProperty).toBool(); }

QList<QWidget*> FocusOrder::stops(QWidget* root) {
  QList<QWidget*> order;
  walk(root, order);
  order.removeIf([](QWidget* w) { return !takesTab(w); });
  return order;
}

bool FocusOrder::step(QWidget* root, bool next) {
  // A part built again this turn shows on the next one: Tab must not skip it meanwhile.
  showLaidOut(root);
  QList<QWidget*> order;
  walk(root, order);
  if (std::none_of(order.begin(), order.end(), takesTab)) return false;
  // Where the focus is in that order: its own place, or that of the stop that holds it.
  QWidget* focus = QApplication::focusWidget();
  qsizetype at = -1;
  for (qsizetype i = 0; i < order.size(); ++i) {
    if (order[i] == focus || (order[i]->isAncestorOf(focus) && FocusOrder::isSingleStop(order[i]))) at = i;
  }
  if (at < 0) {
    // Focus outside the root, or on something the walk did not reach: start at the edge.
    at = next ? -1 : order.size();
  }
  const qsizetype n = order.size();
  for (qsizetype k = 1; k <= n; ++k) {
    QWidget* candidate = order[((at + (next ? k : -k)) % n + n) % n];
    if (candidate == focus || !takesTab(candidate)) continue;
    if (enter(candidate, next)) return true;
  }
  return true;
}

}  // namespace talvio
