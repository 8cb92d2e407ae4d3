#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/auth/domain/access_request.h"
#include "features/auth/domain/session.h"
#include "features/auth/domain/session_event.h"
#include "features/auth/domain/sign_in_outcome.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvio {

// What a person without an account types to ask for one.
struct AccessRequestForm {
  QString name;
  QString phone;
  QString password;
};

// Signing in, restoring a session at start-up, signing out, access requests,
// password change and account deletion. Failures come back as Result values.
class AuthRepository {
 public:
  virtual ~AuthRepository() = default;

  virtual QCoro::Task<std::optional<Session>> currentSession() = 0;
  // The outcome of a stored session or pending access request at start-up; none
  // means signed out.
  virtual QCoro::Task<std::optional<SignInOutcome>> restore() = 0;
  virtual QCoro::Task<Result<SignInOutcome>> signIn(QString phone, QString password) = 0;
  // Local state goes first; the backend is asked for at most 5 s after.
  virtual QCoro::Task<> signOut() = 0;
  // Sessions ended from outside, announced after they were cleared; no replay.
  virtual Stream<SessionEvent> sessionEvents() const = 0;
  virtual QCoro::Task<Result<void>> cancelPendingSignIn() = 0;

  virtual QCoro::Task<Result<AccessRequest>> requestAccess(AccessRequestForm form) = 0;
  // The pending request, then each distinct status; ends with the first that is
  // not pending or when the request is forgotten.
  virtual Stream<std::optional<AccessRequest>> watchAccessRequest() = 0;
  virtual QCoro::Task<Result<void>> cancelAccessRequest() = 0;

  // Without a current password: the forced change of a held session; with one:
  // the signed-in user's own change.
  virtual QCoro::Task<Result<SignInOutcome>> changePassword(QString newPassword,
                                                            std::optional<QString> currentPassword) = 0;
  virtual QCoro::Task<Result<void>> deleteAccount(QString password) = 0;

  virtual void dispose() = 0;
};

}  // namespace talvio
