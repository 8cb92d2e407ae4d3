#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

class LoopState;

// A 16 × 16 clock whose long hand turns once a second and short hand once in
// 6 s while a message is sent; hands at twelve and four when motion is reduced.
class TlSendingClock : public KitWidget {
  Q_OBJECT

 public:
  static constexpr int periodMs = 6000;

  explicit TlSendingClock(QColor color, QWidget* parent = nullptr);

  void setColor(QColor color);
  LoopState* loop() const { return loop_; }

  // The hands' end points on the 24-unit grid for a loop value.
  static QPointF longHand(double loopValue);
  static QPointF shortHand(double loopValue);

  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  LoopState* loop_;
};

}  // namespace talvio
