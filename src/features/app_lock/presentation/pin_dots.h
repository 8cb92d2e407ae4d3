#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// A row of circles, one per PIN digit, filled for the digits entered; all in
// `danger` when in error. One node for assistive technology ("2 of 4 digits
// entered"). Key "pin.dots".
class PinDots final : public KitWidget {
  Q_OBJECT

 public:
  explicit PinDots(int length = 4, QWidget* parent = nullptr);

  void setState(int filled, bool error);
  int filled() const { return filled_; }
  bool error() const { return error_; }

  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int length_;
  int filled_ = 0;
  bool error_ = false;
};

}  // namespace talvio
