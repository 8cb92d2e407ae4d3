#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// The 22 px square check box of selection rows. Hidden from assistive
// technology: the row announces its checked state.
class TlCheckMark : public KitWidget {
  Q_OBJECT

 public:
  static constexpr int boxSize = 22;

  explicit TlCheckMark(bool selected, bool enabled = true, QWidget* parent = nullptr);

  bool selected() const { return selected_; }
  void setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
  }
  bool markEnabled() const { return enabled_; }

  QSize sizeHint() const override { return {boxSize, boxSize}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
  bool enabled_;
};

}  // namespace talvio
