#pragma once

#include "core/widgets/kit_widget.h"

#include <QVariantAnimation>

namespace talvio {

// The drawn switch: a 52 × 32 track with a 24 px thumb, `brand-600` when on
// and `surface` / `border-strong` when off. Changes slide over 150 ms
// (at once when the platform turns animations off). Faded to 45 % when not
// enabled. Hidden from assistive technology: its row carries the state.
class TlSwitchMark : public KitWidget {
  Q_OBJECT

 public:
  static constexpr int animationMs = 150;

  explicit TlSwitchMark(bool value = false, bool enabled = true, QWidget* parent = nullptr);

  void setValue(bool value);
  void setMarkEnabled(bool enabled);
  bool value() const { return value_; }
  bool markEnabled() const { return enabled_; }
  // 0 (off) to 1 (on), moving while the change slides.
  double position() const { return position_; }

  QSize sizeHint() const override { return {52, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool value_;
  bool enabled_;
  double position_;
  QVariantAnimation animation_;
};

// The drawn radio: a 2 px ring, 20 px across in two-pane windows and 22 px
// otherwise, with a 10 px `brand-600` dot when selected.
class TlRadioMark : public KitWidget {
  Q_OBJECT

 public:
  explicit TlRadioMark(bool selected = false, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool selected() const { return selected_; }

  // The mark's side for a control in `context`'s window.
  static int side(const QWidget* context);
  // Draws the mark centred at `center`.
  static void paint(QPainter& painter, QPointF center, int side, bool selected, const TalvioColors& colors);

  QSize sizeHint() const override { return {side(this), side(this)}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
};

}  // namespace talvio
