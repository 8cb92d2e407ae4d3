#pragma once

#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_widget.h"

#include <functional>

namespace talvio {

// A control that is one tap target: a flat `surface-sunken` highlight on
// hover and press (no ripple), a click or Enter / Space runs the tap, and a
// focus ring shows in keyboard navigation. Without a tap it is inert: no
// focus, no highlight, the normal cursor. Rows and options build on it.
class TlTapTarget : public KitWidget {
  Q_OBJECT

 public:
  explicit TlTapTarget(QWidget* parent = nullptr, FocusRingOptions ring = {0, true, 0, true});

  void setOnTap(std::function<void()> onTap);
  bool interactive() const { return bool(onTap_); }
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  FocusRing* focusRing() const { return ring_; }

  // Rounds the highlight's top and bottom corners (first and last rows of a rounded card).
  void setHighlightCorners(double top, double bottom);
  // The hover and press fill; `surface-sunken` by default.
  void setHighlightRole(ColorRole role);

  bool accessiblePress() override;

 protected:
  // The highlight of the current state over `rect` (nothing at rest).
  void paintHighlight(QPainter& painter, const QRectF& rect, double radius = 0) const;
  // What an inert target shows: the arrow cursor, or the forbidden one for disabled controls.
  void setInertCursor(Qt::CursorShape shape);

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tap();
  void refresh();

  std::function<void()> onTap_;
  bool hovered_ = false;
  bool pressed_ = false;
  double topCorner_ = 0;
  double bottomCorner_ = 0;
  Qt::CursorShape inertCursor_ = Qt::ArrowCursor;
  ColorRole highlight_ = ColorRole::surfaceSunken;
  FocusRing* ring_ = nullptr;
};

}  // namespace talvio
