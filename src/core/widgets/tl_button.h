#pragma once

#include "core/theme/talvio_button_style.h"
#include "core/widgets/kit_widget.h"

#include <QVariantAnimation>

#include <functional>
#include <optional>

namespace talvio {

class FocusRing;
class WidthClassWatcher;

// The kit's button: a label, an icon or both, in one of seven variants and
// five heights. Without an onPressed action, or while busy, it is disabled
// (dimmed to 45 %, forbidden cursor, no focus). Busy shows a spinner in place
// of the icon. Hover and press fade in over 120 ms; keyboard focus shows as a
// ring around it. Icon-only buttons are circles with their tooltip on hover.
// Enter and Space press it. Key: setKey("area.part").
class TlButton : public KitWidget {
  Q_OBJECT

 public:
  explicit TlButton(QWidget* parent = nullptr);
  TlButton(const QString& label, std::function<void()> onPressed, TlButtonVariant variant = TlButtonVariant::primary,
           TlButtonSize size = TlButtonSize::medium, QWidget* parent = nullptr);

  // An icon of the kit's set by name ("arrow-left"); empty for none.
  void setIcon(const QString& icon);
  // No label makes an icon-only button.
  void setLabel(std::optional<QString> label);
  void setOnPressed(std::function<void()> onPressed);
  void setVariant(TlButtonVariant variant);
  void setSize(TlButtonSize size);
  void setBusy(bool busy);
  void setFullWidth(bool fullWidth);
  void setAutofocus(bool autofocus);
  // The icon's spoken label and, for icon-only buttons, the hover tooltip.
  void setTooltip(std::optional<QString> tooltip);

  QString icon() const { return icon_; }
  std::optional<QString> label() const { return label_; }
  TlButtonVariant variant() const { return variant_; }
  TlButtonSize buttonSize() const { return size_; }
  bool busy() const { return busy_; }
  bool iconOnly() const { return !label_.has_value(); }
  // Has an action and is not busy.
  bool interactive() const { return onPressed_ && !busy_; }
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  FocusRing* focusRing() const { return ring_; }
  // The look in effect now.
  TalvioButtonStyle currentStyle() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;
  QAccessible::State accessibleState() const override;
  bool accessiblePress() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void setActive(bool hovered, bool pressed);
  void press();
  int height_() const;

  QString icon_;
  std::optional<QString> label_;
  std::function<void()> onPressed_;
  TlButtonVariant variant_ = TlButtonVariant::primary;
  TlButtonSize size_ = TlButtonSize::medium;
  bool busy_ = false;
  bool fullWidth_ = false;
  bool autofocus_ = false;
  std::optional<QString> tooltip_;

  bool hovered_ = false;
  bool pressed_ = false;
  double active_ = 0;
  QVariantAnimation activeAnimation_;
  QVariantAnimation spinnerAnimation_;
  FocusRing* ring_ = nullptr;
  WidthClassWatcher* widthWatcher_ = nullptr;
};

}  // namespace talvio
