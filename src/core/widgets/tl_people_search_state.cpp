/*
 * Builds a scrollable column once, in the constructor: icon disc, title, body and, if a label is
 * given, a button. The disc and the texts paint themselves with the theme colours read at each
 * paint. Each text is measured and painted through one shared layout helper, so the height a
 * layout grants matches what is drawn. The column carries the title as its accessible name and
 * raises an alert whenever it is shown.
 */
#include "core/widgets/tl_people_search_state.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_button.h"

#include <QAccessible>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

// The icon at 28 px on a 64 px `surface-sunken` disc; not read out.
class IconDisc final : public KitWidget {
 public:
  explicit IconDisc(QString icon) : icon_(std::move(icon)) {
    setFixedSize(64, 64);
    setExcludedFromAccessibility(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.surfaceSunken);
    painter.drawEllipse(QRectF(rect()));
    TalvioIcons::paint(painter, QRectF(rect()), icon_, c.inkMuted, 28);
  }

 private:
  QString icon_;
};

// Centred, wrapping text in one of the panel's two styles.
class CentredText final : public KitWidget {
 public:
  CentredText(QString text, TextStyle style, bool muted, bool heading)
      : text_(std::move(text)), style_(std::move(style)), muted_(muted), heading_(heading) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  QAccessible::Role accessibleRole() const override {
    return heading_ ? QAccessible::Heading : QAccessible::StaticText;
  }
  QString accessibleLabel() const override { return text_; }
  bool hasHeightForWidth() const override { return true; }
  // Rounded up, because a fractional text height cut to an int would clip the last line.
  int heightForWidth(int width) const override { return int(std::ceil(block(width).size().height())); }
  QSize sizeHint() const override {
    const QSizeF size = block(-1).size();
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
  }
  // Width 0 lets the column shrink freely and the text wrap; one line of height is the least that
  // stays readable.
  QSize minimumSizeHint() const override { return {0, int(std::ceil(style_.lineHeight()))}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = colors();
    block(width()).draw(painter, QPointF(0, 0), muted_ ? c.inkMuted : c.ink);
  }

 private:
  TextBlock block(double width) const {
    TextBlock text(text_, style_);
    text.setAlignment(Qt::AlignHCenter);
    text.layout(width);
    return text;
  }

  QString text_;
  TextStyle style_;
  bool muted_;
  bool heading_;
};

// The column: one container for assistive technology, announced when shown.
class Column final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TalvioColorsContext::colors(this).surface); }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // Skips the event when no assistive client is listening.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }
};

// The 25.0 matters: 25 / 17 in integers would give 1.
TextStyle titleStyle() { return TalvioTypography::heading().withHeight(25.0 / 17); }

}  // namespace

// The parameter is moved into config_, so the body must read config_ and not config.
TlPeopleSearchState::TlPeopleSearchState(Config config, QWidget* parent)
    : QScrollArea(parent), config_(std::move(config)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  column_ = new Column;
  column_->setAccessibleName(config_.title);
  auto* layout = new QVBoxLayout(column_);
  layout->setContentsMargins(24, 48, 24, 48);
  layout->setSpacing(0);
  layout->addWidget(new IconDisc(config_.icon), 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  // Added without an alignment, so it gets the full column width and centres its lines itself.
  layout->addWidget(new CentredText(config_.title, titleStyle(), false, true));
  layout->addSpacing(8);
  auto* body = new CentredText(config_.body, TalvioTypography::body(), true, false);
  body->setMaximumWidth(280);
  layout->addWidget(body, 0, Qt::AlignHCenter);
  // Without a label button_ stays null, and button() returns null to callers.
  if (config_.actionLabel) {
    layout->addSpacing(24);
    button_ = new TlButton(*config_.actionLabel, config_.onAction, TlButtonVariant::secondary, TlButtonSize::adaptive);
    button_->setKey(config_.actionKey);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
  }
  // Takes the spare height when the viewport is taller than the parts, which keeps them together
  // at the top.
  layout->addStretch(1);
  // The scroll area takes ownership of the column here. The layout has to be in place before this
  // call for the column to be sized properly.
  setWidget(column_);
}

}  // namespace talvio
