#pragma once

#include "core/widgets/mute_duration.h"
#include "core/widgets/tl_tap_target.h"

namespace talvio {

// One row of the mute choice: its label and, when selected, a `brand-600`
// check. Keyed by its value; one choice of a mutually exclusive group for
// assistive technology.
class MuteOption : public TlTapTarget {
  Q_OBJECT

 public:
  MuteOption(MuteDuration value, bool selected, std::function<void()> onTap, bool autofocus = false,
             QWidget* parent = nullptr);

  MuteDuration value() const { return value_; }
  bool selected() const { return selected_; }
  void setSelected(bool selected);

  QSize sizeHint() const override { return {320, 48}; }
  QSize minimumSizeHint() const override { return {0, 48}; }

  QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
  QString accessibleLabel() const override { return MuteDurations::label(value_, texts()); }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  MuteDuration value_;
  bool selected_;
  bool autofocus_;
};

}  // namespace talvio
