#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

class TlTapTarget;

// What the pad needs to offer the biometric key.
struct PinBiometricKey {
  // The face variant in place of the fingerprint.
  bool face = false;
  // Absent while the key may not be used.
  std::function<void()> onPressed;
};

// The ten digit keys, the biometric key (or an empty place) and the delete key
// in a 264 px column of four rows. Digit keys ("pin.key.0" .. "pin.key.9")
// work while enabled and fade when not; the delete key ("pin.delete") needs
// `enabled` and a delete action; the biometric key ("pin.biometric") works
// whenever it has an action.
class PinKeypad final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::function<void(const QString& digit)> onDigit;
    std::function<void()> onDelete;
    bool enabled = true;
    std::optional<PinBiometricKey> biometric;
  };

  explicit PinKeypad(QWidget* parent = nullptr);

  void setParams(Params params);

  // The key with that key name, or nullptr.
  TlTapTarget* keyNamed(const QString& key) const;

  QSize sizeHint() const override;

 private:
  class Key;
  void place();

  Params params_;
  std::vector<Key*> digits_;
  Key* biometric_ = nullptr;
  Key* delete_ = nullptr;
};

}  // namespace talvio
