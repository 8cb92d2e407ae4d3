/*
 * Defers work until a window's first expose event, with a timer as fallback. The watch is a child
 * of the window and deletes itself after running, so a window destroyed earlier takes the work
 * with it unrun.
 */
#include "core/utils/first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace talvio {

namespace {

// Lives on the platform window until the work has run.
class FirstFrameWatch final : public QObject {
 public:
  FirstFrameWatch(QWindow* window, std::function<void()> work, std::chrono::milliseconds fallback)
      : QObject(window), window_(window), work_(std::move(work)) {
    window->installEventFilter(this);
    QTimer::singleShot(fallback, this, [this] { run(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The expose paints the frame before its handler returns: queued, the work comes after it.
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
      window_->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this, [this] { run(); }, Qt::QueuedConnection);
    }
    // The event is observed and passed on, so the window still handles its expose and paints.
    return false;
  }

 private:
  void run() {
    // Both the queued call and the fallback timer can arrive here; emptying work_ before the call
    // makes the second one do nothing.
    if (!work_) return;
    const auto work = std::exchange(work_, nullptr);
    deleteLater();
    work();
  }

  QWindow* window_;
  std::function<void()> work_;
};

}  // namespace

void afterFirstFrame(QWidget* widget, std::function<void()> work, std::chrono::milliseconds fallback) {
  QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
  if (!window || window->isExposed()) {
    QObject* context = widget ? static_cast<QObject*>(widget) : QCoreApplication::instance();
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    return;
  }
  new FirstFrameWatch(window, std::move(work), fallback);
}

}  // namespace talvio
