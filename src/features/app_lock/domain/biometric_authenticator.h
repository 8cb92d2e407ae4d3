#pragma once

#include <QCoroTask>
#include <QString>

namespace talvio {

enum class BiometricKind { none, fingerprint, face };
enum class BiometricResult { success, failed, cancelled, lockedOut, unavailable };

// "BiometricKind.face", "BiometricResult.cancelled".
QString toString(BiometricKind kind);
QString toString(BiometricResult result);

// The operating system's user-presence check, as the app lock asks it.
class BiometricAuthenticator {
 public:
  virtual ~BiometricAuthenticator() = default;
  virtual QCoro::Task<BiometricKind> availableKind() = 0;
  // `reason` is shown in the system prompt.
  virtual QCoro::Task<BiometricResult> authenticate(QString reason) = 0;
};

}  // namespace talvio
