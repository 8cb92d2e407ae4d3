#pragma once

#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_typography.h"

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace talvio {

// The seven colour variants of every button, in this order.
enum class TlButtonVariant { primary, secondary, ghost, danger, dangerGhost, dangerText, plain };

// The five button heights: large 48, medium 44, desktop 40, small 32, adaptive
// (40 in two-pane windows, else 44).
enum class TlButtonSize { large, medium, desktop, small, adaptive };

// The height `size` resolves to for a control in `context`'s window.
int resolveButtonHeight(TlButtonSize size, const QWidget* context);

// The six colours of a variant.
struct TlButtonPalette {
  QColor background, activeBackground, foreground, activeForeground, border, activeBorder;
};

TlButtonPalette buttonPalette(const TalvioColors& colors, TlButtonVariant variant);

// How a button is right now. `active` runs from 0 (rest) to 1 (hovered or
// pressed) so the 120 ms state change can pass through it.
struct ButtonState {
  double active = 0;
  bool focused = false;
  bool disabled = false;
};

// Options of the style: a 2 px focus border in place of the ring (stock
// buttons), a circle (icon-only), the 13 px label and 12 px padding (small).
struct ButtonStyleFlags {
  bool focusSide = false;
  bool iconOnly = false;
  bool small = false;
};

// What a button looks like in one state: the resolved settings of the kit's button style.
struct TalvioButtonStyle {
  TextStyle textStyle;
  QColor background;
  QColor foreground;
  QColor borderColor;
  double borderWidth = 1;
  bool circle = false;
  double radius = 10;
  int horizontalPadding = 16;
  int height = 44;
  int minimumWidth = 0;
  int iconSize = 20;
  Qt::CursorShape cursor = Qt::PointingHandCursor;

  static constexpr int stateAnimationMs = 120;

  // Fills and outlines the button's shape inside `rect`.
  void paintFrame(QPainter& painter, const QRectF& rect) const;
};

TalvioButtonStyle talvioButtonStyle(const TalvioColors& colors, TlButtonVariant variant, int height,
                                    ButtonStyleFlags flags = {}, ButtonState state = {});

}  // namespace talvio
