/*
 * Builds the row shown during a voice recording and feeds it from one entry point, setRecording,
 * which hands the label, discard flag and callback to the discard button and the two strings to
 * the pill's texts. The dot takes no part in that: LoopState ticks only request a repaint, and
 * painting then asks for the opacity of that moment. The widgets belong to their Qt parents, with
 * dot and texts under the pill.
 */
#include "core/widgets/tl_composer_recording_bar.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/loop_state.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>

namespace talvio {

namespace {

// One second: down to 0.45 and back, each half eased in and out.
double dotOpacity(double t) {
  // Built once on the first call and shared by later ones; the segment has to end at (1, 1) for
  // the easing to reach its full value.
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
  }();
  // At t = 0.25 the symmetric curve gives 0.5, so the opacity is 1 - 0.55 * 0.5 = 0.725. At t =
  // 0.5 the second half takes over at exactly 0.45, so there is no jump.
  if (t < 0.5) return 1.0 - 0.55 * curve.valueForProgress(t / 0.5);
  return 0.45 + 0.55 * curve.valueForProgress((t - 0.5) / 0.5);
}

}  // namespace

TlComposer::RecordingDot::RecordingDot(QWidget* parent) : KitWidget(parent) {
  setKey(QStringLiteral("chat.composer.recordingDot"));
  setExcludedFromAccessibility(true);
  setFixedSize(diameter, diameter);
  loop_ = new LoopState(1000, this);
  connect(loop_, &LoopState::ticked, this, qOverload<>(&QWidget::update));
}

// With the loop at rest its value is not read, so the dot cannot freeze half faded.
double TlComposer::RecordingDot::opacity() const { return loop_->moving() ? dotOpacity(loop_->value()) : 1.0; }

bool TlComposer::RecordingDot::moving() const { return loop_->moving(); }

void TlComposer::RecordingDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity());
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors().danger);
  painter.drawEllipse(QRectF(rect()));
}

// The round discard button: a bin in `danger`, outlined.
class TlComposer::RecordingBar::DiscardButton final : public TlTapTarget {
 public:
  explicit DiscardButton(QWidget* parent) : TlTapTarget(parent, {999, false, 2, true}) {
    setKey(QStringLiteral("chat.composer.discardVoice"));
    setFixedSize(44, 44);
  }

  // Called again for each recording update, so it replaces the previous callback. A NoFocus policy
  // is left alone; any other is narrowed to Tab.
  void set(const QString& label, bool overDiscard, std::function<void()> onDiscard) {
    label_ = label;
    overDiscard_ = overDiscard;
    setToolTip(label);
    setOnTap(std::move(onDiscard));
    // Reached with Tab; a click does not take the focus.
    if (focusPolicy() != Qt::NoFocus) setFocusPolicy(Qt::TabFocus);
  }
  bool overDiscard() const { return overDiscard_; }

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = colors();
    // A 1 px pen straddles its path, so the half-pixel inset puts the outline's outer edge on the
    // widget's edge: in a 44 px box the path runs from 0.5 to 43.5.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    if (overDiscard_) {
      painter.setBrush(c.danger100);
      painter.drawEllipse(circle);
    }
    // Drawn over the fill but under the outline and bin, which therefore keep their full colour
    // during hover and press.
    paintHighlight(painter, QRectF(rect()), width() / 2.0);
    painter.setPen(QPen(overDiscard_ ? c.danger : c.borderStrong, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    TalvioIcons::paint(painter, QRectF(rect()), tlIcon("trash"), c.danger);
  }

 private:
  QString label_;
  bool overDiscard_ = false;
};

// The pill: dot, time and status, outlined in `border-strong`.
class TlComposer::RecordingBar::Pill final : public KitContainer {
 public:
  explicit Pill(QWidget* parent) : KitContainer(parent) {
    setObjectName(QStringLiteral("chat.composer.recording"));
    setMinimumHeight(44);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TalvioColorsContext::colors(this).borderStrong, 1));
    painter.setBrush(Qt::NoBrush);
    // At the minimum height of 44 the limit of 18 wins over 22; the inset path then uses 17.5,
    // which gives the outer edge a radius of 18.
    const double r = std::min(18.0, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
  }
};

TlComposer::RecordingBar::RecordingBar(QWidget* parent) : KitContainer(parent) {
  discard_ = new DiscardButton(this);
  pill_ = new Pill(this);
  dot_ = new RecordingDot(pill_);
  elapsed_ = new TlText({}, TalvioTypography::strongBody().tabular(), ColorRole::ink, pill_);
  elapsed_->setKey(QStringLiteral("chat.composer.recordingTime"));
  status_ = new TlText({}, TalvioTypography::body(), ColorRole::inkMuted, pill_);
  status_->setMaxLines(1);
  status_->setLiveRegion(true);
  // Ignored keeps a long status from widening the bar; the label gets what the dot and time leave
  // over, through its stretch of 1.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* inside = new QHBoxLayout(pill_);
  inside->setContentsMargins(16, 0, 16, 0);
  inside->setSpacing(12);
  inside->addWidget(dot_, 0, Qt::AlignVCenter);
  inside->addWidget(elapsed_, 0, Qt::AlignVCenter);
  inside->addWidget(status_, 1, Qt::AlignVCenter);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // If the pill grows taller than 44, the button stays level with its lower edge.
  row->addWidget(discard_, 0, Qt::AlignBottom);
  row->addWidget(pill_, 1);
}

void TlComposer::RecordingBar::setRecording(const TlComposerRecording& recording) {
  discard_->set(recording.discardLabel, recording.overDiscard, recording.onDiscard);
  elapsed_->setText(recording.elapsed);
  status_->setText(recording.statusLabel);
}

}  // namespace talvio
