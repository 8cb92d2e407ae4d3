/*
 * Turns the biometric kinds and results into fixed texts that name the type and the value. Neither
 * switch has a default, so a compiler that warns about unhandled enumerators can point out a new
 * one.
 */
#include "features/app_lock/domain/biometric_authenticator.h"

namespace talvio {

QString toString(BiometricKind kind) {
  switch (kind) {
    case BiometricKind::none:
      return QStringLiteral("BiometricKind.none");
    case BiometricKind::fingerprint:
      return QStringLiteral("BiometricKind.fingerprint");
    case BiometricKind::face:
      return QStringLiteral("BiometricKind.face");
  }
  // Reached just for a number outside the enumerators, such as one from a cast; gives a null
  // string.
  return {};
}

QString toString(BiometricResult result) {
  switch (result) {
    case BiometricResult::success:
      return QStringLiteral("BiometricResult.success");
    case BiometricResult::failed:
      return QStringLiteral("BiometricResult.failed");
    case BiometricResult::cancelled:
      return QStringLiteral("BiometricResult.cancelled");
    case BiometricResult::lockedOut:
      return QStringLiteral("BiometricResult.lockedOut");
    case BiometricResult::unavailable:
      return QStringLiteral("BiometricResult.unavailable");
  }
  return {};
}

}  // namespace talvio
