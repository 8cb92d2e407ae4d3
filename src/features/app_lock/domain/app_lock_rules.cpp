/*
 * Decides whether a text has the shape of a PIN.
 */
#include "features/app_lock/domain/app_lock_rules.h"

namespace talvio::AppLockRules {

bool isWellFormed(const QString& pin) {
  if (pin.size() != pinLength) return false;
  for (const QChar c : pin) {
    // Compares code units because QChar::isDigit() would also accept digits of other scripts.
    if (c.unicode() < u'0' || c.unicode() > u'9') return false;
  }
  return true;
}

}  // namespace talvio::AppLockRules
