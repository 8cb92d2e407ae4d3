#pragma once

#include "core/di/di.h"
#include "core/router/app_gate.h"
#include "core/utils/lifetime.h"
#include "core/utils/reactive/subscription.h"
#include "core/utils/reactive/value_stream.h"
#include "features/auth/domain/account_change_end.h"
#include "features/auth/domain/auth_form_error.h"
#include "core/security/secure_store.h"
#include "features/auth/domain/auth_repository.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace talvio {

// The session part of the app gate: restores the session at start-up, performs
// every sign-in, access-request and sign-out operation for the screens, and turns
// sessions ended from outside into a blocked gate and a wipe of local data.
// Screens never set the gate: they call an operation and show the form error it
// answers. On every path that ends a session the gate changes first, then the
// local state goes, and the backend is told last.
class SessionController final : public Notifier<AppGate> {
 public:
  AppGate build(Ref& ref) override;

  QCoro::Task<std::optional<AuthFormError>> signIn(QString phone, QString password);
  QCoro::Task<std::optional<AuthFormError>> requestAccess(AccessRequestForm form);
  QCoro::Task<> checkAccessRequest();
  QCoro::Task<std::optional<AuthFormError>> cancelAccessRequest();
  QCoro::Task<std::optional<AuthFormError>> cancelPendingSignIn();
  // The forced change on the must-change-password gate.
  QCoro::Task<std::optional<AuthFormError>> changePassword(QString newPassword, QString confirmation);
  // A signed-in user's own change: done, the session ended, aborted, or a form error.
  QCoro::Task<OwnPasswordAnswer> changeOwnPassword(QString currentPassword, QString newPassword, QString confirmation);
  // Done (the gate is then blocked), the session ended, aborted, or the failure.
  QCoro::Task<DeletionAnswer> deleteAccount(QString password);
  QCoro::Task<> signOut();
  QCoro::Task<> signOutAfterTooManyPinAttempts();
  void backToSignIn();
  // Runs the restore again when it stopped at a keyring that could not be
  // used (the gate then stays starting); ignored otherwise.
  void retryStart();

 private:
  QCoro::Task<> restore();
  void enter(const std::optional<SignInOutcome>& outcome);
  void onSessionEvent(const SessionEvent& event);
  void followAccessRequest();
  void onAccessRequest(const std::optional<AccessRequest>& request, bool first);
  void stopFollowing();
  // Runs the sign-out work as the pending sign-out and waits for it.
  QCoro::Task<> signOutWork();
  QCoro::Task<> wipeLocalData();

  std::shared_ptr<AuthRepository> repository_;
  std::shared_ptr<SecureStore> store_;
  bool heldByKeyring_ = false;
  Subscription accessRequestFollow_;
  // The sign-out under way; a sign-in waits for it.
  std::shared_ptr<ValueStream<bool>> pendingSignOut_;
  Ref ref_;
  // Renewed with every build: what a build started ends with it.
  Lifetime lifetime_;
};

// Kept for the life of the container; rebuilt with a new auth repository.
extern const NotifierProvider<SessionController> sessionControllerProvider;

}  // namespace talvio
