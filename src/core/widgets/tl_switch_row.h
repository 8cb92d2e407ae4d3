#pragma once

#include "core/widgets/tl_tap_target.h"

namespace talvio {

class TlSwitchMark;

// A row with a title, an explanation and a switch. A tap anywhere asks
// onChanged for the opposite of `value`; the row changes its look only when
// the caller rebuilds it. Without onChanged it ignores taps, and its switch
// fades unless `dimWhenDisabled` is off (a setting locked in place).
class TlSwitchRow : public TlTapTarget {
  Q_OBJECT

 public:
  TlSwitchRow(QString title, QString subtitle, bool value, std::function<void(bool)> onChanged = {},
              bool dimWhenDisabled = true, QWidget* parent = nullptr);

  bool value() const { return value_; }
  TlSwitchMark* mark() const { return mark_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
  QString accessibleLabel() const override { return title_ + QStringLiteral(", ") + subtitle_; }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double textsWidth(double width) const;

  QString title_;
  QString subtitle_;
  bool value_;
  bool enabled_;
  TlSwitchMark* mark_ = nullptr;
};

}  // namespace talvio
