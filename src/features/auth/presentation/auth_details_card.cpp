/*
 * Lays out label and value rows by hand and stacks them in a bordered card. arrange() holds all
 * the row geometry: heightForWidth() runs it as a dry run to tell the layout the height, and
 * resizeEvent() runs it again to place the parts. Both must follow the same path, or a row would
 * get a height that does not suit its contents.
 */
#include "features/auth/presentation/auth_details_card.h"

#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_text.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

constexpr int kAuthDetailsCardPadX = 16;
constexpr int kAuthDetailsCardPadY = 12;
constexpr int kMinGap = 16;
constexpr int kWrapGap = 4;

int naturalWidth(QWidget* widget) { return widget->sizeHint().width(); }

// A wrapping widget needs more height as it narrows, so its height is asked for at the given
// width; others keep their hint.
int heightAt(QWidget* widget, int width) {
  return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

}  // namespace

DetailRow::DetailRow(AuthDetail detail, bool ruled, QWidget* parent)
    : KitWidget(parent), detail_(std::move(detail)), ruled_(ruled) {
  label_ = new TlText(detail_.label, TalvioTypography::body(), ColorRole::inkMuted, this);
  if (detail_.value) {
    auto* value = new TlText(*detail_.value, TalvioTypography::strongBody(), ColorRole::ink, this);
    value_ = value;
  } else if (detail_.trailing) {
    // Reached only without a text value, which takes precedence over a control. With neither,
    // `value_` stays null and the row shows the label alone.
    value_ = detail_.trailing;
    value_->setParent(this);
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// With `apply` false nothing is moved and `wrapped_` keeps its value, which is what lets the const
// heightForWidth() call this.
int DetailRow::arrange(int width, bool apply) {
  const int inner = std::max(0, width - 2 * kAuthDetailsCardPadX);
  const int labelWidth = std::min(naturalWidth(label_), inner);
  const int labelHeight = heightAt(label_, labelWidth);
  if (!value_) {
    if (apply) label_->setGeometry(kAuthDetailsCardPadX, kAuthDetailsCardPadY, labelWidth, labelHeight);
    return labelHeight + 2 * kAuthDetailsCardPadY;
  }
  const int valueWidth = naturalWidth(value_);
  // At a width of 300, 268 px lie between the paddings. A label of 100 and a value of 150 need 266
  // with the gap and share a line; a value of 153 needs 269 and wraps.
  const bool wraps = labelWidth + kMinGap + valueWidth > inner;
  if (wraps) {
    const int shownWidth = std::min(valueWidth, inner);
    const int valueHeight = heightAt(value_, shownWidth);
    if (apply) {
      wrapped_ = true;
      label_->setGeometry(kAuthDetailsCardPadX, kAuthDetailsCardPadY, labelWidth, labelHeight);
      value_->setGeometry(kAuthDetailsCardPadX, kAuthDetailsCardPadY + labelHeight + kWrapGap, shownWidth, valueHeight);
    }
    return labelHeight + kWrapGap + valueHeight + 2 * kAuthDetailsCardPadY;
  }
  const int valueHeight = heightAt(value_, valueWidth);
  const int line = std::max(labelHeight, valueHeight);
  if (apply) {
    wrapped_ = false;
    // Texts line up at their tops; a control centres on the label.
    const bool control = !detail_.value.has_value();
    // A label 20 px high beside a control of 32 starts at 12 + 6 = 18, the control at 12, and the
    // row is 56 px high.
    const int labelTop = kAuthDetailsCardPadY + (control ? (line - labelHeight) / 2 : 0);
    const int valueTop = kAuthDetailsCardPadY + (control ? (line - valueHeight) / 2 : 0);
    label_->setGeometry(kAuthDetailsCardPadX, labelTop, labelWidth, labelHeight);
    value_->setGeometry(width - kAuthDetailsCardPadX - valueWidth, valueTop, valueWidth, valueHeight);
  }
  return line + 2 * kAuthDetailsCardPadY;
}

int DetailRow::heightForWidth(int width) const { return const_cast<DetailRow*>(this)->arrange(width, false); }

QSize DetailRow::sizeHint() const {
  const int valueWidth = value_ ? naturalWidth(value_) + kMinGap : 0;
  // The width at which both parts just fit on one line, since arrange() wraps only when they need
  // more than the inner width.
  const int width = naturalWidth(label_) + valueWidth + 2 * kAuthDetailsCardPadX;
  return {width, heightForWidth(width)};
}

QSize DetailRow::minimumSizeHint() const { return {2 * kAuthDetailsCardPadX, heightForWidth(2 * kAuthDetailsCardPadX + 120)}; }

QString DetailRow::accessibleLabel() const {
  if (detail_.value) return detail_.label + QStringLiteral(": ") + *detail_.value;
  // The cast gives null for a missing control or one that is not a KitWidget, and the label is
  // then read alone.
  auto* kit = qobject_cast<KitWidget*>(value_);
  return kit ? detail_.label + QStringLiteral(": ") + kit->accessibleLabel() : detail_.label;
}

void DetailRow::resizeEvent(QResizeEvent*) { arrange(width(), true); }

void DetailRow::paintEvent(QPaintEvent*) {
  if (!ruled_) return;
  QPainter painter(this);
  // The rule takes the row's own last pixel line, inside the bottom padding, so it adds no height.
  painter.fillRect(QRect(0, height() - 1, width(), 1), colors().border);
}

AuthDetailsCard::AuthDetailsCard(std::vector<AuthDetail> details, const QString& key, QWidget* parent)
    : AuthCardSurface(parent) {
  if (!key.isEmpty()) setObjectName(key);
  auto* column = new QVBoxLayout(this);
  // The border is drawn inside the card's edge.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  const std::size_t count = details.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Of three rows the first two are ruled; the last has only the card's border below it.
    auto* row = new DetailRow(std::move(details[i]), i + 1 < count, this);
    rows_.push_back(row);
    column->addWidget(row);
  }
}

}  // namespace talvio
