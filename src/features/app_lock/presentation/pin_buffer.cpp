/*
 * Holds the digits of one PIN in fixed slots and keeps each slot past the size at zero, since
 * removeLast and clear zero what they drop.
 */
#include "features/app_lock/presentation/pin_buffer.h"

#include "core/security/secret_wipe.h"

namespace talvio {

bool PinBuffer::append(QChar digit) {
  if (isFull()) return false;
  digits_[size_++] = digit.unicode();
  return true;
}

void PinBuffer::removeLast() {
  if (size_ == 0) return;
  digits_[--size_] = 0;
}

void PinBuffer::clear() {
  wipeSecret(digits_.data(), sizeof(digits_));
  size_ = 0;
}

// Copies the digits and then clears the source, so only one buffer holds them afterwards.
void PinBuffer::takeFrom(PinBuffer& other) {
  clear();
  digits_ = other.digits_;
  size_ = other.size_;
  other.clear();
}

// XORs the sizes and all four slots and gathers the differing bits; sizes 3 and 4 alone give 7, so
// not equal.
bool PinBuffer::sameAs(const PinBuffer& other) const {
  unsigned difference = unsigned(size_ ^ other.size_);
  for (int i = 0; i < capacity; ++i) difference |= unsigned(digits_[i] ^ other.digits_[i]);
  return difference == 0;
}

QString PinBuffer::toPin() const { return QString(reinterpret_cast<const QChar*>(digits_.data()), size_); }

void wipePin(QString& pin) {
  // Writing through data() would detach a shared text and leave the shared copy as it was.
  if (!pin.isEmpty() && !pin.isDetached()) {
    pin.clear();
    return;
  }
  if (!pin.isEmpty()) wipeSecret(pin.data(), size_t(pin.size()) * sizeof(QChar));
  pin.clear();
}

}  // namespace talvio
