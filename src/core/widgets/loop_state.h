#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace talvio {

// The endless 0 → 1 loop of a looping indicator, one period long, that
// honours the motion policy: it runs while TalvioMotion::loopsAllowed() and
// otherwise rests at 0, following the platform's setting as it changes.
// Owned by its control, which repaints on ticked().
class LoopState final : public QObject {
  Q_OBJECT

 public:
  LoopState(int periodMs, QObject* parent);

  double value() const;
  bool moving() const;
  int periodMs() const { return periodMs_; }
  // Starts or stops the loop by the motion policy; called on creation and on every change of it.
  void sync();

 Q_SIGNALS:
  void ticked();

 private:
  int periodMs_;
  QVariantAnimation animation_;
};

}  // namespace talvio
