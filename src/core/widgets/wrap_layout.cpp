/*
 * Flows widgets into lines in two passes: the first sorts them into lines by width, the second
 * takes each line's height from its tallest widget and works out the positions. TlWrap uses the
 * same function both to measure for heightForWidth() and to place on resize, so the height it
 * reports matches the lines it lays out at that width.
 */
#include "core/widgets/wrap_layout.h"

#include <algorithm>

namespace talvio {

namespace {

QSize preferred(QWidget* widget, int maxWidth) {
  // A painted widget of a fixed size has no size hint: its minimum stands in.
  QSize size = widget->sizeHint().expandedTo(widget->minimumSizeHint()).expandedTo(widget->minimumSize());
  size = size.boundedTo(widget->maximumSize());
  // Capped to the area, so that a widget alone on its line never sticks out of it.
  size.setWidth(std::min(size.width(), maxWidth));
  return size;
}

}  // namespace

int wrapWidgets(const std::vector<QWidget*>& widgets, const QRect& area, int spacing, int runSpacing,
                Qt::Alignment alignment, bool apply) {
  std::vector<std::vector<std::pair<QWidget*, QSize>>> lines(1);
  int lineWidth = 0;
  for (QWidget* widget : widgets) {
    // isHidden() is also true for a child not shown yet, so the second test limits the skip to
    // widgets hidden by an explicit call; otherwise measuring before the first show would find
    // nothing to place.
    if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
    const QSize size = preferred(widget, area.width());
    // With an area 100 wide, spacing 8 and widths 40, 40 and 30, the sums are 40, 88 and 126, so
    // the third widget starts a new line at 30.
    const int needed = lines.back().empty() ? size.width() : lineWidth + spacing + size.width();
    if (!lines.back().empty() && needed > area.width()) {
      lines.emplace_back();
      lineWidth = size.width();
    } else {
      lineWidth = needed;
    }
    lines.back().emplace_back(widget, size);
  }
  int y = area.top();
  bool firstLine = true;
  for (const auto& line : lines) {
    // The first line exists from the start and stays empty when no widget is placed, which gives a
    // height of 0.
    if (line.empty()) continue;
    if (!firstLine) y += runSpacing;
    firstLine = false;
    int width = 0, height = 0;
    for (const auto& [widget, size] : line) {
      width += size.width();
      height = std::max(height, size.height());
    }
    width += spacing * int(line.size() - 1);
    int x = area.left();
    if (alignment & Qt::AlignRight) x = area.left() + area.width() - width;
    if (alignment & Qt::AlignHCenter) x = area.left() + (area.width() - width) / 2;
    for (const auto& [widget, size] : line) {
      if (apply) widget->setGeometry(x, y + (height - size.height()) / 2, size.width(), size.height());
      x += size.width() + spacing;
    }
    y += height;
  }
  return y - area.top();
}

TlWrap::TlWrap(std::vector<QWidget*> widgets, int spacing, int runSpacing, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), widgets_(std::move(widgets)), spacing_(spacing), runSpacing_(runSpacing), alignment_(alignment) {
  for (QWidget* widget : widgets_) widget->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int TlWrap::heightForWidth(int width) const {
  return wrapWidgets(widgets_, QRect(0, 0, width, 0), spacing_, runSpacing_, alignment_, false);
}

QSize TlWrap::sizeHint() const {
  int width = 0;
  for (QWidget* widget : widgets_) width += widget->sizeHint().width();
  // The hint aims at a single line; the max keeps an empty list from subtracting a spacing.
  width += spacing_ * std::max(0, int(widgets_.size()) - 1);
  return {width, heightForWidth(width)};
}

void TlWrap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  wrapWidgets(widgets_, rect(), spacing_, runSpacing_, alignment_, true);
}

}  // namespace talvio
