#pragma once

#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_composer.h"

#include <QTimer>
#include <QVariantAnimation>

namespace talvio {

// The round button at the end of the composer's row, 44 px: send (a filled
// `brand-600` disc, or outlined and dimmed while nothing can be sent), record
// (an outlined disc with a microphone) or send the voice message. A tap runs
// the mode's action; with a hold set, pressing 300 ms starts a hold whose
// moves and release go to the hold's callbacks, also after the composer has
// switched from record to sendVoice. While pressed it shrinks to 0.92 (when
// motion is allowed); a change of icon cross-fades over 150 ms. One button
// node for assistive technology carrying the mode's key and label.
class TlComposer::TrailingButton final : public KitWidget {
 public:
  static constexpr int size = 44;
  static constexpr int holdMs = 300;
  static constexpr double pressedScale = 0.92;

  explicit TrailingButton(QWidget* parent = nullptr);
  ~TrailingButton() override;

  struct Config {
    TrailingMode mode = TrailingMode::send;
    QString key;
    QString label;
    std::function<void()> onTap;
    bool enabled = true;
    // Passed in record and sendVoice modes only.
    std::optional<TlComposerHold> hold;
  };
  void setConfig(Config config);

  TrailingMode mode() const { return config_.mode; }
  bool interactive() const { return config_.enabled; }
  bool holding() const { return holding_; }
  // The disc's scale now (1, or toward 0.92 while pressed).
  double scale() const { return scale_; }
  QWidget* scaleElement() const;
  FocusRing* focusRing() const { return ring_; }
  // The glyph shown for `mode`.
  static QString iconOf(TrailingMode mode);

  QSize sizeHint() const override { return {size, size}; }

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return config_.label; }
  QAccessible::State accessibleState() const override;
  bool accessiblePress() override;

  // Paints the disc of one look; used by the scale element.
  void paintDisc(QPainter& painter, const QRectF& box) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class ScaleElement;
  struct Look {
    QString icon;
    TrailingMode mode = TrailingMode::send;
    bool enabled = true;
  };
  void paintLook(QPainter& painter, const QRectF& box, const Look& look, double opacity, double scale) const;
  void setPressed(bool pressed);
  void startHold();
  void endHold(bool cancelled);
  void tap();
  bool holdAttached() const { return config_.hold.has_value() || holding_; }

  Config config_;
  Look look_;
  Look previous_;
  bool holding_ = false;
  bool tracking_ = false;
  QPointF holdOrigin_;
  double scale_ = 1.0;
  QVariantAnimation scaleAnimation_;
  QVariantAnimation swap_;
  QTimer holdTimer_;
  ScaleElement* scaleElement_ = nullptr;
  FocusRing* ring_ = nullptr;
};

}  // namespace talvio
