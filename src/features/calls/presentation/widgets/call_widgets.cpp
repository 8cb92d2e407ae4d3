#include "features/calls/presentation/widgets/call_widgets.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_dots_text.h"
#include "core/widgets/tl_spinner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace talvio {

namespace {

constexpr int kCallControlLabelGap = 8;
constexpr int kCallControlLabelHeight = 18;

struct CallToneColors {
  QColor fill;
  QColor icon;
};

CallToneColors callToneColors(CallControlTone tone) {
  switch (tone) {
    case CallControlTone::off:
      return {QColor(255, 255, 255, 0x24), Qt::white};
    case CallControlTone::on:
      return {Qt::white, CallPalette::navy};
    case CallControlTone::accept:
      return {CallPalette::teal, CallPalette::navy};
    case CallControlTone::end:
      return {CallPalette::red, Qt::white};
  }
  return {Qt::white, Qt::black};
}

}  // namespace

CallControlButton::CallControlButton(CallControl control, QWidget* parent)
    : KitWidget(parent), control_(std::move(control)) {
  setKey(control_.key);
  setAccessibleName(control_.label);
  setToolTip(control_.label);
  setFocusPolicy(enabledControl() ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(enabledControl() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  ring_ = new FocusRing(this, FocusRingOptions{.radius = diameter / 2.0});
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CallControlButton::sizeHint() const {
  return {std::max(diameter, 72), diameter + kCallControlLabelGap + kCallControlLabelHeight};
}

QAccessible::State CallControlButton::accessibleState() const {
  QAccessible::State state = KitWidget::accessibleState();
  state.disabled = !enabledControl();
  if (control_.toggled) {
    state.checkable = true;
    state.checked = *control_.toggled;
  }
  return state;
}

bool CallControlButton::accessiblePress() {
  if (!enabledControl()) return false;
  control_.onPressed();
  return true;
}

void CallControlButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!enabledControl()) painter.setOpacity(0.4);
  const CallToneColors tone = callToneColors(control_.tone);
  const QRectF circle((width() - diameter) / 2.0, 0, diameter, diameter);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tone.fill);
  painter.drawEllipse(circle);
  if (control_.hangUpIcon) {
    painter.save();
    painter.translate(circle.center());
    painter.rotate(135);
    TalvioIcons::paint(painter, QRectF(-12, -12, 24, 24), tlIcon("phone"), tone.icon, 24);
    painter.restore();
  } else {
    TalvioIcons::paint(painter, circle, control_.icon, tone.icon, 24);
  }
  QFont font = TalvioTypography::small().font();
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(0, diameter + kCallControlLabelGap, width(), kCallControlLabelHeight),
                   Qt::AlignHCenter | Qt::AlignTop, control_.label);
}

void CallControlButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && enabledControl()) {
    const auto action = control_.onPressed;
    action();
    return;
  }
  KitWidget::mouseReleaseEvent(event);
}

void CallControlButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      enabledControl()) {
    const auto action = control_.onPressed;
    action();
    return;
  }
  KitWidget::keyPressEvent(event);
}

QWidget* callControlRow(const std::vector<CallControl>& controls) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(24);
  line->addStretch(1);
  for (const CallControl& control : controls) line->addWidget(new CallControlButton(control));
  line->addStretch(1);
  return row;
}

QLabel* callLabel(const QString& text, int size, int weight, const QColor& color, Qt::Alignment alignment,
                  int maxLines) {
  auto* label = new QLabel(text);
  QFont font = TalvioTypography::body().font();
  font.setPixelSize(size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setAlignment(alignment);
  label->setWordWrap(maxLines > 1);
  label->setTextFormat(Qt::PlainText);
  return label;
}

namespace {

// The pill's rounded translucent background.
class CallPillFrame final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 0x24));
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
  }
};

// A fixed icon of the pill.
class CallPillIcon final : public QWidget {
 public:
  explicit CallPillIcon(QString icon) : icon_(std::move(icon)) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TalvioIcons::paint(painter, rect(), icon_, CallPalette::light, 16);
  }

 private:
  QString icon_;
};

}  // namespace

QWidget* callPill(const QString& text, const QString& icon, const QString& key, bool spinner) {
  auto* pill = new CallPillFrame;
  pill->setObjectName(key);
  pill->setAccessibleName(text);
  auto* line = new QHBoxLayout(pill);
  line->setContentsMargins(12, 6, 12, 6);
  line->setSpacing(8);
  if (spinner) {
    auto* spin = new TlSpinner(16);
    spin->setArcColor(CallPalette::light);
    spin->setTrackColor(QColor(255, 255, 255, 0x33));
    line->addWidget(spin);
  } else {
    line->addWidget(new CallPillIcon(icon));
  }
  line->addWidget(callLabel(text, 13, 600, CallPalette::light));
  pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return pill;
}

QWidget* callStatusLine(const QString& text, bool dots, bool live, const QColor& color, int size, const QString& key) {
  TextStyle style = TalvioTypography::body().tabular();
  style.size = size;
  if (dots) {
    auto* animated = new TlDotsText(text);
    animated->setStyle(style.withColor(color));
    animated->setObjectName(key);
    animated->setLiveRegion(live);
    animated->setAccessibleName(text);
    return animated;
  }
  QLabel* label = callLabel(text, size, 400, color);
  label->setObjectName(key);
  label->setAccessibleName(text);
  return label;
}

}  // namespace talvio
