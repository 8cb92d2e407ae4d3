#pragma once

#include <QChar>
#include <QString>

#include <array>

namespace talvio {

// The digits of a PIN being typed, in a fixed buffer that is zeroed whenever it
// is cleared or destroyed, so that no copy of a PIN outlives its use on screen.
class PinBuffer {
 public:
  static constexpr int capacity = 4;

  PinBuffer() = default;
  ~PinBuffer() { clear(); }
  PinBuffer(const PinBuffer&) = delete;
  PinBuffer& operator=(const PinBuffer&) = delete;

  int size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  bool isFull() const { return size_ == capacity; }

  // False when full.
  bool append(QChar digit);
  void removeLast();
  void clear();
  // Takes the other buffer's digits; the other is left empty.
  void takeFrom(PinBuffer& other);
  // Same digits, compared without stopping at the first difference.
  bool sameAs(const PinBuffer& other) const;

  // A text for the controller. Wipe it with wipePin once the call is over.
  QString toPin() const;

 private:
  std::array<char16_t, capacity> digits_{};
  int size_ = 0;
};

// Overwrites a PIN text in place (when nothing else shares it) and empties it.
void wipePin(QString& pin);

}  // namespace talvio
