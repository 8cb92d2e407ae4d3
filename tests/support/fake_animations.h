#pragma once

#include "support/fake_clock.h"

#include <chrono>
#include <memory>

namespace talvio {

// Runs Qt's animations (the kit's QVariantAnimations among them) on a fake
// clock's monotonic time instead of the wall clock while it exists: they move
// only when the clock advances, a frame every 16 ms, so a test says how much
// animation time passes instead of sleeping.
class FakeAnimations {
 public:
  explicit FakeAnimations(FakeClock& clock);
  ~FakeAnimations();
  FakeAnimations(const FakeAnimations&) = delete;
  FakeAnimations& operator=(const FakeAnimations&) = delete;

  // Lets animations that were just started join in (Qt registers them through
  // posted events), then moves the clock, and the animations, by `by`.
  void run(std::chrono::milliseconds by);

  class Driver;

 private:
  FakeClock& clock_;
  std::unique_ptr<Driver> driver_;
};

}  // namespace talvio
