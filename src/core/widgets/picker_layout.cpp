/*
 * Places child widgets in a column by hand, without a QLayout. `plan` computes the rectangles for
 * a width, and `apply` and `heightForWidth` both use it, so the reported height and the real
 * placement agree. Changes in a child, in the marked list or in the available height lead to a new
 * placement, and `refit` passes the news on to an enclosing scroll area.
 */
#include "core/widgets/picker_layout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>

#include <algorithm>

namespace talvio {

namespace {

constexpr char kListFlag[] = "talvioPickerList";

int pieceHeight(const QWidget* piece, int width) {
  return piece->hasHeightForWidth() ? piece->heightForWidth(width) : piece->sizeHint().height();
}

}  // namespace

PickerLayout::PickerLayout(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void PickerLayout::markList(QWidget* child, bool list) {
  if (isList(child) == list) return;
  child->setProperty(kListFlag, list);
  // The mark is a property on the child, so it can be set before the child has a parent; the
  // layout then reads it at its next plan.
  if (auto* layout = qobject_cast<PickerLayout*>(child->parentWidget())) {
    layout->updateGeometry();
    layout->apply();
  }
}

bool PickerLayout::isList(const QWidget* child) { return child->property(kListFlag).toBool(); }

int PickerLayout::listHeight(std::optional<int> available, int others) {
  // With 600 available and 200 taken by others the list gets 400. With 200 and 150 the 50 left is
  // raised to 128, and without a bound it is 128 as well.
  return std::max(available ? *available - others : 0, minListHeight);
}

void PickerLayout::setAvailableHeight(std::optional<int> height) {
  if (height == available_) return;
  available_ = height;
  updateGeometry();
  refit();
}

std::vector<QWidget*> PickerLayout::pieces() const {
  std::vector<QWidget*> list;
  for (QObject* object : children()) {
    auto* widget = qobject_cast<QWidget*>(object);
    // isHidden is true for explicitly hidden widgets, so pieces still count while the window
    // itself is not shown yet.
    if (!widget || widget->isWindow() || widget->isHidden()) continue;
    list.push_back(widget);
  }
  return list;
}

PickerLayout::Plan PickerLayout::plan(int width) const {
  Plan plan;
  const auto all = pieces();
  // First pass: everything but the list at its own height.
  std::vector<int> heights;
  int others = 0;
  for (QWidget* piece : all) {
    // The list counts as 0 here because its height depends on the sum of the others.
    const int h = isList(piece) ? 0 : pieceHeight(piece, width);
    heights.push_back(h);
    others += h;
  }
  plan.listHeight = listHeight(available_, others);
  // Second pass: the list gets its height; each piece goes under the previous one.
  int y = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const int h = isList(all[i]) ? plan.listHeight : heights[i];
    plan.pieces.emplace_back(all[i], QRect(0, y, width, h));
    y += h;
  }
  plan.height = y;
  return plan;
}

void PickerLayout::apply() {
  for (const auto& [piece, rect] : plan(width()).pieces) piece->setGeometry(rect);
}

int PickerLayout::heightForWidth(int width) const { return plan(width).height; }

QSize PickerLayout::sizeHint() const {
  int width = 0;
  for (QWidget* piece : pieces()) width = std::max(width, piece->sizeHint().width());
  return {width, heightForWidth(width)};
}

// The scroll view takes the height from heightForWidth; a minimum from a stale width would only add scrolling.
QSize PickerLayout::minimumSizeHint() const { return {0, 0}; }

bool PickerLayout::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    // A piece changed its size: place everything again and let the scroll view refit.
    updateGeometry();
    refit();
    return true;
  }
  return QWidget::event(event);
}

void PickerLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  apply();
}

void PickerLayout::refit() {
  apply();
  QWidget* viewport = parentWidget();
  auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
  // A scroll area's widget sits inside its viewport, hence the grandparent lookup. The request is
  // sent, not posted, so the area handles it before `refit` returns.
  if (area && area->widget() == this) {
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area, &request);
  }
}

}  // namespace talvio
