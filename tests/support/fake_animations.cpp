#include "support/fake_animations.h"

#include <QAnimationDriver>
#include <QCoreApplication>

namespace talvio {

class FakeAnimations::Driver final : public QAnimationDriver {
 public:
  explicit Driver(FakeClock& clock) : clock_(clock) {}

  qint64 elapsed() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonicNow() - origin_).count();
  }

  // Once started it keeps running: a stopped driver would make Qt read the wall clock again.
  void start() override {
    if (isRunning()) return;
    origin_ = clock_.monotonicNow();
    QAnimationDriver::start();
    if (!frames_) frames_ = clock_.startTimer(std::chrono::milliseconds(16), [this] { advance(); }, true);
  }
  void stop() override {
    if (finishing_) QAnimationDriver::stop();
  }

  void finish() {
    finishing_ = true;
    frames_.reset();
    uninstall();
  }

 private:
  FakeClock& clock_;
  std::chrono::nanoseconds origin_{0};
  std::unique_ptr<TimerHandle> frames_;
  bool finishing_ = false;
};

FakeAnimations::FakeAnimations(FakeClock& clock) : clock_(clock), driver_(std::make_unique<Driver>(clock)) {
  driver_->install();
}

FakeAnimations::~FakeAnimations() { driver_->finish(); }

void FakeAnimations::run(std::chrono::milliseconds by) {
  QCoreApplication::processEvents();
  clock_.advance(by);
  QCoreApplication::processEvents();
}

}  // namespace talvio
