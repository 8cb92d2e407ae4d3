#pragma once

#include "features/app_lock/presentation/pin_keypad.h"

#include <QWidget>

namespace talvio {

class PinDots;

// The dots over the keypad. While enabled, the digit keys of the keyboard and
// of the numeric keypad type digits and Backspace (held too) deletes; the pad
// takes the focus when shown and is left out of the Tab chain. The keypad
// offers delete only while a digit is entered.
class PinPad final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int length = 4;

  struct Params {
    int entered = 0;
    std::function<void(const QString& digit)> onDigit;
    std::function<void()> onDelete;
    bool enabled = true;
    bool error = false;
    std::optional<PinBiometricKey> biometric;
  };

  explicit PinPad(QWidget* parent = nullptr);

  void setParams(Params params);
  const Params& params() const { return params_; }

  PinDots* dots() const { return dots_; }
  PinKeypad* keypad() const { return keypad_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Params params_;
  PinDots* dots_ = nullptr;
  PinKeypad* keypad_ = nullptr;
};

}  // namespace talvio
