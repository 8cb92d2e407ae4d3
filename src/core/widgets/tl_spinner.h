#pragma once

#include "core/widgets/kit_widget.h"

#include <optional>

namespace talvio {

class LoopState;

// A quarter arc turning on a ring, one turn per 900 ms; still at twelve
// o'clock when motion is reduced. Hidden from assistive technology.
class TlSpinner : public KitWidget {
  Q_OBJECT

 public:
  static constexpr int periodMs = 900;

  explicit TlSpinner(int size = 24, QWidget* parent = nullptr);

  // Default `border`.
  void setTrackColor(std::optional<QColor> color);
  // Default `brand-600`.
  void setArcColor(std::optional<QColor> color);
  LoopState* loop() const { return loop_; }

  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
  std::optional<QColor> trackColor_;
  std::optional<QColor> arcColor_;
  LoopState* loop_;
};

}  // namespace talvio
