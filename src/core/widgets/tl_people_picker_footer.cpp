/*
 * Shows the count of selected people beside a group of buttons, and measures itself with the same
 * arithmetic that places them. For a width inside the insets, placementFor() chooses between one
 * line and a stacked form, taking the group's size from layoutButtons(). The height answers come
 * from that result, while relayout() computes it again for the real width and moves the children.
 * No measurement is cached, so insets, button size hints and direction are read anew on each pass.
 * The count has no setter; a different number needs a new footer.
 */
#include "core/widgets/tl_people_picker_footer.h"

#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/kit_widget.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

// Measuring and painting share this style, so the widths that decide the wrapping match the text
// that is drawn.
TextStyle countStyle() { return TalvioTypography::body().tabular(); }

// The selected-people count: muted, wrapping, announced when it changes.
class CountText final : public KitWidget {
 public:
  explicit CountText(int count) : count_(count) {
    setKey(QStringLiteral("peoplePicker.count"));
    setLiveRegion(true);
  }

  QString text() const { return texts().peoplePickerSelectedCount(count_); }
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override { return text(); }

  double maxWidth() const { return textWidth(text(), countStyle()); }
  // The widest word: the narrowest the text can wrap to.
  double minWidth() const {
    double widest = 0;
    for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      widest = std::max(widest, textWidth(word, countStyle()));
    }
    return widest;
  }
  double heightFor(double width) const { return block(width).size().height(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TextBlock text = block(width());
    if (layoutDirection() == Qt::RightToLeft) {
      text.setAlignment(Qt::AlignRight);
      text.layout(width());
    }
    text.draw(painter, QPointF(0, 0), colors().inkMuted);
  }

 private:
  TextBlock block(double width) const {
    TextBlock text(this->text(), countStyle());
    text.layout(width);
    return text;
  }

  int count_;
};

// The header knows the count only as a KitWidget; the cast holds because the constructor alone
// sets that pointer, to a CountText.
CountText* asCount(KitWidget* widget) { return static_cast<CountText*>(widget); }

}  // namespace

TlPeoplePickerFooter::TlPeoplePickerFooter(int count, std::vector<QWidget*> buttons, bool dense, bool safeArea,
                                           QWidget* parent)
    : QWidget(parent), count_(count), buttons_(std::move(buttons)), dense_(dense), safeArea_(safeArea) {
  setObjectName(QStringLiteral("peoplePicker.footer"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Children in order: the count first, then the buttons (hit first where they overlap).
  countText_ = new CountText(count_);
  countText_->setParent(this);
  // As Qt parent, the footer deletes the buttons along with itself. Every entry must be non-null,
  // here and in the later size queries.
  for (QWidget* button : buttons_) button->setParent(this);
}

void TlPeoplePickerFooter::setDense(bool dense) {
  if (dense == dense_) return;
  dense_ = dense;
  // The gap (16 or 8) and the bottom inset (16 or 12) depend on dense_, so the parent layout has
  // to ask for the height again. relayout() then moves the children even if the footer keeps its
  // size.
  updateGeometry();
  relayout();
}

QMargins TlPeoplePickerFooter::insets() const {
  QMargins m(16, 12, 16, dense_ ? 12 : 16);
  if (safeArea_ && window() && window()->windowHandle() && window()->windowHandle()->screen()) {
    // The screen's reserved edges (panels, docks) near this footer's window.
    const QScreen* screen = window()->windowHandle()->screen();
    const QRect full = screen->geometry();
    const QRect usable = screen->availableGeometry();
    // The larger value wins and the two are not added: a 40 px panel at the bottom gives a margin
    // of 40, not 56.
    m.setLeft(std::max(m.left(), usable.left() - full.left()));
    m.setRight(std::max(m.right(), full.right() - usable.right()));
    m.setBottom(std::max(m.bottom(), full.bottom() - usable.bottom()));
  }
  return m;
}

QSizeF TlPeoplePickerFooter::layoutButtons(double width, const QRectF* group) const {
  // Lines filled in reading order; each line is aligned to the group's end.
  struct Line {
    std::vector<QWidget*> items;
    double width = 0;
    double height = 0;
  };
  std::vector<Line> lines;
  for (QWidget* button : buttons_) {
    const QSize size = button->sizeHint();
    // A line accepts its first button however wide it is. With width 200 and buttons of 100, 80
    // and 60, the first line reaches 100 + 8 + 80 = 188; the third button would make it 256, so it
    // opens a second line.
    if (lines.empty() || (!lines.back().items.empty() && lines.back().width + buttonGap + size.width() > width)) {
      lines.push_back({});
    }
    Line& line = lines.back();
    line.width += (line.items.empty() ? 0 : buttonGap) + size.width();
    line.height = std::max<double>(line.height, size.height());
    line.items.push_back(button);
  }
  QSizeF total(0, 0);
  for (const Line& line : lines) {
    total.setWidth(std::max(total.width(), line.width));
    total.setHeight(total.height() + (total.height() > 0 ? buttonGap : 0) + line.height);
  }
  if (group) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double y = group->top();
    for (const Line& line : lines) {
      // Reading order runs from the start edge; the line sits against the end edge.
      double x = rtl ? group->left() + line.width : group->right() - line.width;
      for (QWidget* button : line.items) {
        const QSize size = button->sizeHint();
        const double top = y + (line.height - size.height()) / 2;
        // Here x is the right edge of the next button, so its width comes off before it is placed;
        // in the other branch x is the left edge.
        if (rtl) {
          x -= size.width();
          button->setGeometry(QRectF(x, top, size.width(), size.height()).toRect());
          x -= buttonGap;
        } else {
          button->setGeometry(QRectF(x, top, size.width(), size.height()).toRect());
          x += size.width() + buttonGap;
        }
      }
      y += line.height + buttonGap;
    }
  }
  return total;
}

QSizeF TlPeoplePickerFooter::buttonGroupSize(double width) const { return layoutButtons(width, nullptr); }

TlPeoplePickerFooter::Placement TlPeoplePickerFooter::placementFor(double w) const {
  const CountText* count = asCount(countText_);
  const QSizeF group = buttonGroupSize(w);
  const double bw = group.width();
  const double bh = group.height();
  const double reserve = bw > 0 ? gap() + bw : 0;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  Placement p;
  // The count may wrap between words but not be squeezed below its widest one. A 228 px group and
  // a 16 px gap reserve 244, so w = 300 leaves 56 for the count: a widest word of 50 px keeps one
  // line, one of 60 px stacks.
  if (count->minWidth() + reserve > w) {
    p.stacked = true;
    const double ch = count->heightFor(w);
    p.count = QRectF(0, 0, w, ch);
    p.buttons = QRectF(rtl ? 0 : w - bw, ch + runGap, bw, bh);
    p.height = ch + runGap + bh;
    return p;
  }
  const double cw = w - reserve;
  const double ch = count->heightFor(cw);
  const double line = std::max(ch, bh);
  p.count = QRectF(rtl ? reserve : 0, (line - ch) / 2, cw, ch);
  p.buttons = QRectF(rtl ? 0 : w - bw, (line - bh) / 2, bw, bh);
  p.height = line;
  return p;
}

int TlPeoplePickerFooter::heightForWidth(int width) const {
  const QMargins m = insets();
  return int(std::ceil(placementFor(std::max(0, width - m.left() - m.right())).height)) + m.top() + m.bottom();
}

QSize TlPeoplePickerFooter::sizeHint() const {
  const QMargins m = insets();
  // Unbounded: the count's full width, the gap and the buttons on one line.
  const double inner = asCount(countText_)->maxWidth() + gap() + buttonGroupSize(1e6).width();
  const int width = int(std::ceil(inner)) + m.left() + m.right();
  return {width, heightForWidth(width)};
}

QSize TlPeoplePickerFooter::minimumSizeHint() const {
  const QMargins m = insets();
  double widest = asCount(countText_)->minWidth();
  for (QWidget* button : buttons_) widest = std::max<double>(widest, button->sizeHint().width());
  const int width = int(std::ceil(widest)) + m.left() + m.right();
  return {width, heightForWidth(width)};
}

void TlPeoplePickerFooter::relayout() {
  const QMargins m = insets();
  const double w = std::max(0, width() - m.left() - m.right());
  const Placement p = placementFor(w);
  const QPointF origin(m.left(), m.top());
  countText_->setGeometry(p.count.translated(origin).toRect());
  const QRectF group = p.buttons.translated(origin);
  // This must be the width placementFor() was given, or the lines could break differently from the
  // group size computed there.
  layoutButtons(w, &group);
  update();
}

void TlPeoplePickerFooter::resizeEvent(QResizeEvent* event) {
  relayout();
  QWidget::resizeEvent(event);
}

void TlPeoplePickerFooter::changeEvent(QEvent* event) {
  // A direction change does not alter the size, so no resize event would come to mirror the
  // children.
  if (event->type() == QEvent::LayoutDirectionChange) relayout();
  QWidget::changeEvent(event);
}

void TlPeoplePickerFooter::paintEvent(QPaintEvent*) {
  const auto c = TalvioColorsContext::colors(this);
  QPainter painter(this);
  painter.fillRect(rect(), c.surface);
  painter.fillRect(QRect(0, 0, width(), 1), c.border);
}

}  // namespace talvio
