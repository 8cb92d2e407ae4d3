#pragma once

#include "core/widgets/tl_tap_target.h"

#include <functional>

namespace talvio {

// A picked person as a removable pill: the name and a close glyph on
// `brand-100`. The whole chip removes the person (click, Enter, Space,
// Delete or Backspace); without onRemove it is disabled. With touchPadding
// it is 6 px taller above and below the pill, which stays 32 px high.
// One button node labelled "Remove <name>".
class TlPersonChip : public TlTapTarget {
  Q_OBJECT

 public:
  TlPersonChip(QString name, std::function<void()> onRemove, bool touchPadding, QWidget* parent = nullptr);

  static constexpr int pillHeight = 32;
  static constexpr int touchExtra = 6;
  static constexpr int closeBox = 28;

  const QString& name() const { return name_; }
  bool touchPadding() const { return touchPadding_; }
  // The pill inside the chip (the chip without its touch padding).
  QRect pillRect() const;
  // The ring drawn around the pill in keyboard navigation.
  FocusRing* pillRing() const { return pillRing_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString name_;
  bool touchPadding_;
  QWidget* pill_;
  FocusRing* pillRing_;
};

}  // namespace talvio
