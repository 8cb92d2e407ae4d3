/*
 * Derives a name, a text form and a hash from the variant a BlockedReason holds. The name comes
 * from a table indexed by the alternative; the other two visit the variant, with own branches for
 * the three kinds that have fields and a generic one for the rest.
 */
#include "core/router/blocked_reason.h"

#include "core/domain/result.h"
#include "core/utils/overloaded.h"

#include <QHashFunctions>

namespace talvio {

QString BlockedReason::name() const {
  // The order must match that of BlockedReason::Variant: index 5 is BlockedDeviceLimitReached and
  // reads "deviceLimitReached". A new alternative needs its entry at the same position, or later
  // names shift and the last index reads past the end.
  static const QString names[] = {
      QStringLiteral("signedOutRemotely"), QStringLiteral("passwordReset"),      QStringLiteral("suspended"),
      QStringLiteral("deactivated"),       QStringLiteral("accountDeleted"),     QStringLiteral("deviceLimitReached"),
      QStringLiteral("requestRejected"),   QStringLiteral("tooManyPinAttempts"), QStringLiteral("deviceRejected"),
  };
  return names[variant_.index()];
}

QString BlockedReason::toString() const {
  const QString fields = std::visit(
      Overloaded{
          [](const BlockedSignedOutRemotely& v) {
            // All three states show, as in "byAdministrator: null, inactive".
            QString text = QStringLiteral("byAdministrator: ") +
                           (v.byAdministrator ? (*v.byAdministrator ? QStringLiteral("true") : QStringLiteral("false"))
                                              : QStringLiteral("null"));
            if (v.inactive) text += QStringLiteral(", inactive");
            return text;
          },
          [](const BlockedDeviceLimitReached& v) {
            return QStringLiteral("maxDevices: ") + QString::number(v.maxDevices);
          },
          [](const BlockedRequestRejected& v) {
            // A reason that is present but empty still counts as given.
            return QStringLiteral("reason: ") + (v.reason ? QStringLiteral("<given>") : QStringLiteral("none"));
          },
          [](const auto&) { return QString(); },
      },
      variant_);
  return QStringLiteral("BlockedReason.") + name() + QLatin1Char('(') + fields + QLatin1Char(')');
}

std::size_t BlockedReason::hash() const {
  const std::size_t kind = variant_.index();
  return std::visit(Overloaded{
                        [kind](const BlockedSignedOutRemotely& v) {
                          // Absent, false and true become 0, 1 and 2, so unknown does not hash
                          // like false.
                          const std::size_t admin = v.byAdministrator ? (*v.byAdministrator ? 2 : 1) : 0;
                          return detail::hashCombine(detail::hashCombine(kind, admin), v.inactive);
                        },
                        [kind](const BlockedDeviceLimitReached& v) {
                          return detail::hashCombine(kind, std::hash<int>{}(v.maxDevices));
                        },
                        [kind](const BlockedRequestRejected& v) {
                          // The added 1 keeps a reason whose qHash is 0 apart from an absent one.
                          return detail::hashCombine(kind, v.reason ? qHash(*v.reason) + 1 : 0);
                        },
                        [kind](const auto&) { return kind; },
                    },
                    variant_);
}

}  // namespace talvio
