/*
 * Turns a repeating animation into a value from 0 to 1 that a control can paint from. Animation
 * steps and the final stop both reach the owner through `ticked`, and `sync` decides when to run.
 */
#include "core/widgets/loop_state.h"

#include "core/theme/desktop_appearance.h"
#include "core/theme/talvio_motion.h"

namespace talvio {

LoopState::LoopState(int periodMs, QObject* parent) : QObject(parent), periodMs_(periodMs) {
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setDuration(periodMs);
  animation_.setLoopCount(-1);
  connect(&animation_, &QVariantAnimation::valueChanged, this, &LoopState::ticked);
  connect(&DesktopAppearance::instance(), &DesktopAppearance::changed, this, &LoopState::sync);
  sync();
}

double LoopState::value() const {
  return animation_.state() == QAbstractAnimation::Stopped ? 0.0 : animation_.currentValue().toDouble();
}

bool LoopState::moving() const { return animation_.state() == QAbstractAnimation::Running; }

void LoopState::sync() {
  if (TalvioMotion::loopsAllowed()) {
    if (!moving()) animation_.start();
    return;
  }
  if (animation_.state() != QAbstractAnimation::Stopped) {
    animation_.stop();
    // Stopping emits no valueChanged, so the owner needs this signal to repaint at 0.
    Q_EMIT ticked();
  }
}

}  // namespace talvio
