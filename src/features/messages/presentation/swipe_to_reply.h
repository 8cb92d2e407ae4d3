#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace talvio {

class SwipeToReplyLayout;

// Wraps a thread row's bubble: a horizontal drag toward the start of the line
// pulls it up to 88 px; from 64 the reply is armed, and letting go then runs
// the reply. The row springs back either way, and while it is pulled a reply
// badge fades in at its end. The drag is seen on every widget inside (their
// taps still work); a drag that became a pull ends no tap underneath.
class SwipeToReply final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double maxPull = 88;
  static constexpr double armedPull = 64;
  static constexpr int springMs = 180;

  SwipeToReply(QWidget* child, std::function<void()> onReply, bool enabled, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  bool swipeEnabled() const { return enabled_; }
  // Disabling while pulled disarms and springs back.
  void setSwipeEnabled(bool enabled);
  double offset() const { return offset_; }
  bool armed() const { return armed_; }
  bool springing() const;

  // The drag's own steps: a horizontal movement in logical pixels (positive
  // to the right), then the end of the drag.
  void dragBy(double dx);
  void endDrag();

 Q_SIGNALS:
  // A press became a pull: whatever the press started (a long press) stops.
  void pullStarted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void watch(QObject* object);
  void setOffset(double offset);
  void springBack();

  QWidget* child_;
  std::function<void()> onReply_;
  bool enabled_;
  double offset_ = 0;
  bool armed_ = false;
  SwipeToReplyLayout* layout_ = nullptr;
  QVariantAnimation* spring_ = nullptr;
  // The press being followed, in global coordinates, and whether it pulls.
  bool pressed_ = false;
  bool pulling_ = false;
  QPointF pressAt_;
  double lastX_ = 0;
  bool forwarding_ = false;
};

}  // namespace talvio
