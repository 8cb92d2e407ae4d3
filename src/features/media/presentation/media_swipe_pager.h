#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace talvio {

// Pages by a horizontal drag over a stage (the viewers' and the preview's
// page area): the page follows the pointer, and letting go past a quarter of
// the stage (at most 96 px) steps to the next page when dragged toward the
// start, the previous one otherwise; a shorter drag puts the page back. A
// vertical drag, or one while `canPage` says no (a zoomed-in picture pans),
// is left to the page. A drag that paged ends no tap underneath.
class MediaSwipePager final : public QObject {
 public:
  struct Config {
    // The page on screen, moved while dragged.
    std::function<QWidget*()> page;
    std::function<bool()> canPage;
    // +1: the next page, -1: the previous one.
    std::function<void(int)> step;
  };

  MediaSwipePager(QWidget* stage, Config config);

  // The drag's own steps: a horizontal movement in logical pixels (positive
  // to the right), then the end of the drag.
  void dragBy(double dx);
  void endDrag();
  double pull() const { return pull_; }
  // How far a drag must go to page.
  double threshold() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QObject* object);
  void place();

  QWidget* stage_;
  Config config_;
  double pull_ = 0;
  QPointer<QWidget> moved_;
  QPoint movedFrom_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool forwarding_ = false;
  QPointF pressAt_;
  double lastX_ = 0;
};

}  // namespace talvio
