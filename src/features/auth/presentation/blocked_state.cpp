/*
 * Maps a blocked reason to the icon, tone, texts and button of the blocked screen. The reason's
 * variant is visited, and the type of the alternative picks the branch at compile time. Two
 * lambdas fill in the button that several reasons share. Nothing is kept between calls: the result
 * follows from the reason and the texts passed in.
 */
#include "features/auth/presentation/blocked_state.h"

#include "core/theme/talvio_icons.h"
#include "l10n/app_localizations.h"

namespace talvio {

namespace {

// Inactivity comes first: with inactive and byAdministrator both true, the body is still the one
// about inactivity.
QString signedOutBody(const BlockedSignedOutRemotely& reason, const AppLocalizations& texts) {
  if (reason.inactive) return texts.blockedInactiveBody();
  // Tests whether a value is held, not the value itself. Unset gives the general text, while a
  // held false goes on to the next line and names another device.
  if (!reason.byAdministrator) return texts.blockedSignInAgainBody();
  return *reason.byAdministrator ? texts.blockedByAdministratorBody() : texts.blockedByAnotherDeviceBody();
}

}  // namespace

BlockedState BlockedState::of(const BlockedReason& reason, const AppLocalizations& texts) {
  const auto signIn = [&](QString icon, TlStateTone tone, QString title, QString body) {
    return BlockedState{std::move(icon),         tone, std::move(title), std::move(body), texts.blockedSignIn(),
                        TlButtonVariant::primary};
  };
  // Differs from signIn in the label and in the secondary button style.
  const auto backToSignIn = [&](QString icon, TlStateTone tone, QString title, QString body) {
    return BlockedState{std::move(icon),           tone, std::move(title), std::move(body), texts.blockedBackToSignIn(),
                        TlButtonVariant::secondary};
  };
  // The return type is spelled out because std::visit needs the same type from each alternative.
  // decay_t strips the const reference from decltype(value); without it no comparison below would
  // match, and each reason would end in the last branch.
  return std::visit(
      [&](const auto& value) -> BlockedState {
        using V = std::decay_t<decltype(value)>;
        // Branches that don't match are discarded for each V, so a field such as maxDevices need
        // exist only in its own type. A new alternative without a branch here still compiles and
        // gets the general signed-out message.
        if constexpr (std::is_same_v<V, BlockedTooManyPinAttempts>) {
          return signIn(tlIcon("lock"), TlStateTone::neutral, texts.blockedPinAttemptsTitle(),
                        texts.blockedPinAttemptsBody());
        } else if constexpr (std::is_same_v<V, BlockedRequestRejected>) {
          return backToSignIn(tlIcon("x"), TlStateTone::neutral, texts.blockedRejectedTitle(),
                              texts.blockedRejectedBody());
        } else if constexpr (std::is_same_v<V, BlockedDeviceLimitReached>) {
          // Built by hand since neither lambda has this label. Only the label differs for the
          // user: the blocked screen gives the button the same action for each reason.
          return BlockedState{tlIcon("devices"),       TlStateTone::warning,
                              texts.blockedDeviceLimitTitle(), texts.deviceLimitBody(value.maxDevices),
                              texts.blockedTryAgain(),         TlButtonVariant::primary};
        } else if constexpr (std::is_same_v<V, BlockedAccountDeleted>) {
          return backToSignIn(tlIcon("user-x"), TlStateTone::neutral, texts.blockedDeletedTitle(),
                              texts.blockedDeletedBody());
        } else if constexpr (std::is_same_v<V, BlockedDeactivated>) {
          return backToSignIn(tlIcon("user-x"), TlStateTone::neutral, texts.blockedDeactivatedTitle(),
                              texts.blockedDeactivatedBody());
        } else if constexpr (std::is_same_v<V, BlockedSuspended>) {
          return backToSignIn(tlIcon("ban"), TlStateTone::danger, texts.blockedSuspendedTitle(),
                              texts.blockedSuspendedBody());
        } else if constexpr (std::is_same_v<V, BlockedPasswordReset>) {
          return signIn(tlIcon("logout"), TlStateTone::neutral, texts.blockedSignedOutTitle(),
                        texts.blockedPasswordResetBody());
        } else if constexpr (std::is_same_v<V, BlockedSignedOutRemotely>) {
          return signIn(tlIcon("logout"), TlStateTone::neutral, texts.blockedSignedOutTitle(),
                        signedOutBody(value, texts));
        } else {
          // A sign-in refused on another device: nothing more specific to say.
          return signIn(tlIcon("logout"), TlStateTone::neutral, texts.blockedSignedOutTitle(),
                        texts.blockedSignInAgainBody());
        }
      },
      reason.variant());
}

}  // namespace talvio
