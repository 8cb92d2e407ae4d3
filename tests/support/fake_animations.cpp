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

  // Qt starts the driver when an animation runs and stops it when none is left.
  void start() override {
    origin_ = clock_.monotonicNow();
    frames_ = clock_.startTimer(
        std::chrono::milliseconds(16), [this] { advance(); }, true);
    QAnimationDriver::start();
  }
  void stop() override {
    frames_.reset();
    QAnimationDriver::stop();
  }

 private:
  FakeClock& clock_;
  std::chrono::nanoseconds origin_{0};
  std::unique_ptr<TimerHandle> frames_;
};

FakeAnimations::FakeAnimations(FakeClock& clock) : clock_(clock), driver_(std::make_unique<Driver>(clock)) {
  driver_->install();
}

FakeAnimations::~FakeAnimations() { driver_->uninstall(); }

void FakeAnimations::run(std::chrono::milliseconds by) {
  // Starting an animation takes two rounds of posted events.
  for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
  clock_.advance(by);
  QCoreApplication::processEvents();
}

}  // namespace talvio
