/*
 * Writes the outcome of a PIN check as text, with one branch for each alternative of the variant.
 */
#include "features/app_lock/domain/pin_check.h"

namespace talvio {

QString toString(const PinCheck& check) {
  return std::visit(
      [](const auto& v) -> QString {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, PinAccepted>) {
          // The grant is left out of the text, as it permits setting a new PIN.
          return QStringLiteral("PinCheck.accepted()");
        } else if constexpr (std::is_same_v<V, PinRejected>) {
          return QStringLiteral("PinCheck.rejected(triesLeft: %1, waitUntil: %2)")
              .arg(v.triesLeft)
              .arg(v.waitUntil ? v.waitUntil->toString(Qt::ISODateWithMs) : QStringLiteral("null"));
        } else if constexpr (std::is_same_v<V, PinWaiting>) {
          return QStringLiteral("PinCheck.waiting()");
        } else if constexpr (std::is_same_v<V, PinSignedOut>) {
          return QStringLiteral("PinCheck.signedOut()");
        } else {
          // Stands for PinStoreFailed. A new alternative without its own branch would end up here
          // and print the wrong name.
          return QStringLiteral("PinCheck.storeFailed()");
        }
      },
      check);
}

}  // namespace talvio
