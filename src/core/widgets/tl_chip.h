#pragma once

#include "core/widgets/tl_tap_target.h"

#include <functional>

namespace talvio {

// A filter chip: its label centred in a stadium with a 1-pixel border and 12
// pixels of inner padding on each side; filled and bordered in brand-600 with
// the label in on-brand when selected, else filled in surface, bordered in
// border-strong, the label in ink. A tap runs `onTap` whether it is selected or
// not. One toggle button for assistive technology, its label the text.
class TlChip final : public TlTapTarget {
  Q_OBJECT

 public:
  TlChip(QString label, bool selected, std::function<void()> onTap, int minHeight = 36, QWidget* parent = nullptr);

  const QString& label() const { return label_; }
  bool selected() const { return selected_; }
  void setSelected(bool selected);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  bool selected_;
  int minHeight_;
};

}  // namespace talvio
