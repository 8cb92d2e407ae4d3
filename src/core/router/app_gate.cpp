/*
 * Describes and hashes a gate, starting in both cases from the index of the state it holds. Only
 * the signed-out and blocked states add data to that.
 */
#include "core/router/app_gate.h"

#include "core/domain/result.h"

#include <QHashFunctions>

namespace talvio {

QString AppGate::toString() const {
  // Must keep the order of AppGate::Variant, since variant_.index() picks the name: index 5 is
  // "blocked".
  static const QString names[] = {
      QStringLiteral("starting"),      QStringLiteral("signedOut"), QStringLiteral("pendingApproval"),
      QStringLiteral("mustChangePassword"), QStringLiteral("deviceWaiting"), QStringLiteral("blocked"),
      QStringLiteral("locked"),        QStringLiteral("appLockSetup"), QStringLiteral("signedIn"),
  };
  QString fields;
  if (const auto* signedOut = as<AppGateSignedOut>(); signedOut && signedOut->approvedPhone) {
    fields = QStringLiteral("approvedPhone: <redacted>");
  } else if (const auto* blocked = as<AppGateBlocked>()) {
    fields = blocked->reason.toString();
  }
  return QStringLiteral("AppGate.") + names[variant_.index()] + QLatin1Char('(') + fields + QLatin1Char(')');
}

std::size_t AppGate::hash() const {
  const std::size_t kind = variant_.index();
  if (const auto* signedOut = as<AppGateSignedOut>()) {
    // The added 1 keeps a phone whose hash is 0 apart from no phone.
    return detail::hashCombine(kind, signedOut->approvedPhone ? qHash(*signedOut->approvedPhone) + 1 : 0);
  }
  if (const auto* blocked = as<AppGateBlocked>()) return detail::hashCombine(kind, blocked->reason.hash());
  return kind;
}

}  // namespace talvio
