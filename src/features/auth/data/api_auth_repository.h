#pragma once

#include "core/utils/clock.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/subscription.h"
#include "core/network/api_error.h"
#include "core/network/http_transport.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/data/auth_dtos.h"
#include "features/auth/data/pending_access_request_store.h"
#include "features/auth/domain/auth_repository.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <variant>

namespace talvio {

class ApiClient;
class SessionRevocations;

// The auth repository over the backend's REST API: the session lives in the
// ApiSessionStore, the pending access request in the PendingAccessRequestStore,
// and revocations reported by the API client end the session when they name the
// current token. Lives as long as the container; dispose() ends its streams.
class ApiAuthRepository final : public AuthRepository, public std::enable_shared_from_this<ApiAuthRepository> {
 public:
  struct Dependencies {
    std::shared_ptr<ApiClient> client;
    // Whether the connection monitor reports offline now.
    std::function<bool()> offline;
    // Whether polls may run now (the app is live and online); they skip otherwise.
    std::function<bool()> pollingAllowed;
    std::shared_ptr<SessionRevocations> revocations;
    std::shared_ptr<ApiSessionStore> sessions;
    std::shared_ptr<PendingAccessRequestStore> pending;
    // After every completed sign-in (the policy's refresh); waited for at most 5 s.
    std::function<QCoro::Task<>()> afterSignInHook;
    // After a stored session was rejected (the local data wipe).
    std::function<QCoro::Task<>()> wipeHook;
    // Whether a local database key exists: data of an earlier session.
    std::function<QCoro::Task<bool>()> hasLocalData;
    // While the backend checks a stored session at start-up: what a signed-in
    // start needs first (the local store) can open meanwhile.
    std::function<void()> checkingStoredSession;
    Clock* clock = nullptr;
  };

  static constexpr std::chrono::seconds kAccessRequestPollInterval{30};
  static constexpr std::chrono::seconds kStartupCheckLimit{8};
  static constexpr std::chrono::seconds kStoredRequestDelay{3};
  static constexpr std::chrono::seconds kSignOutLimit{5};

  // Subscribes to the revocations at once.
  static std::shared_ptr<ApiAuthRepository> create(Dependencies deps);
  ~ApiAuthRepository() override;

  QCoro::Task<std::optional<Session>> currentSession() override;
  QCoro::Task<std::optional<SignInOutcome>> restore() override;
  QCoro::Task<Result<SignInOutcome>> signIn(QString phone, QString password) override;
  QCoro::Task<> signOut() override;
  Stream<SessionEvent> sessionEvents() const override { return events_.stream(); }
  QCoro::Task<Result<void>> cancelPendingSignIn() override;

  QCoro::Task<Result<AccessRequest>> requestAccess(AccessRequestForm form) override;
  Stream<std::optional<AccessRequest>> watchAccessRequest() override;
  QCoro::Task<Result<void>> cancelAccessRequest() override;

  QCoro::Task<Result<SignInOutcome>> changePassword(QString newPassword,
                                                    std::optional<QString> currentPassword) override;
  QCoro::Task<Result<void>> deleteAccount(QString password) override;

  void dispose() override;

  // What a sign-in answer granted or refused.
  struct Refused {
    SignInOutcome outcome;
  };
  struct Granted {
    ApiUserDto user;
    ApiSessionDto session;
  };
  struct TokenGranted {
    ApiUserDto user;
    QString token;
  };
  using SignInReply = std::variant<Refused, Granted, TokenGranted>;

  // The reply of a successful sign-in answer; throws AuthFormatError when it
  // cannot be used.
  static SignInReply signInReplyOf(const nlohmann::json& body, const std::optional<QString>& headerToken);

 private:
  explicit ApiAuthRepository(Dependencies deps);
  void subscribe();

  // REST calls.
  QCoro::Task<Result<SignInReply>> postSignIn(SignInRequestDto request);
  // The session check: the answer (empty when the body was null or empty) and,
  // for a refused request, the backend's error.
  struct SessionCheck {
    Result<AuthSessionResponseDto> result;
    std::optional<ApiError> error;
  };
  QCoro::Task<SessionCheck> fetchSession(QString token, std::optional<CancelToken> cancel = std::nullopt);
  QCoro::Task<Result<UserMeDto>> fetchMe();
  static QCoro::Task<> signOutToken(std::shared_ptr<ApiClient> client, QString token, Clock* clock);
  QCoro::Task<Result<std::optional<AccessRequest>>> postStatus(QString phone, QString password, AccessRequest previous);
  QCoro::Task<Result<AccessRequest>> postAccessRequest(CreateAccessRequestDto request, QString name);
  QCoro::Task<Result<void>> postCancel(QString phone, QString password);

  // Password change and account deletion.
  struct PasswordRefused {};
  struct PasswordChanged {
    std::optional<QString> newToken;
  };
  using PasswordReply = std::variant<PasswordRefused, PasswordChanged>;
  enum class DeletionReply { accountDeleted, refused, lastActiveOwner, alreadyDeactivated };
  QCoro::Task<Result<PasswordReply>> postChangePassword(ChangePasswordRequestDto request);
  QCoro::Task<Result<DeletionReply>> sendDeleteAccount(DeleteAccountRequestDto request);
  // After a 401 on a voluntary change or a deletion: wrong password or ended session.
  QCoro::Task<Result<SignInOutcome>> passwordRefused(Session session, QString field);

  // Sign-in steps.
  QCoro::Task<Result<SignInOutcome>> signedIn(ApiUserDto user, ApiSessionDto session, QString password);
  QCoro::Task<Result<SignInOutcome>> signedInWithToken(ApiUserDto user, QString token, QString password);
  QCoro::Task<> afterSignIn();
  QCoro::Task<std::optional<SignInOutcome>> resume(Session stored);
  QCoro::Task<> rejectStoredSession();
  QCoro::Task<> wipeLeftoverData();
  // The wipe hook; its failure is logged.
  QCoro::Task<> runWipe();
  void endTokenInBackground(const QString& token);

  // Revocations.
  QCoro::Task<> onRevoked(QString token, SessionEvent event);
  QCoro::Task<> onPasswordChangeRequired(QString token);
  // Clears the stored session and any access request after the backend ended the session.
  QCoro::Task<> forgetRevokedSession();
  void emitEvent(const SessionEvent& event);

  // Access requests.
  QCoro::Task<Result<std::optional<AccessRequest>>> checkAccessRequest(PendingAccessRequest pending);
  QCoro::Task<Result<SignInOutcome>> accessRequestFor(QString password, QString phone);
  QCoro::Task<std::optional<SignInOutcome>> resumeAccessRequest(PendingAccessRequest pending);
  QCoro::Task<> forgetAccessRequest();

  class AccessRequestWatch;
  friend class AccessRequestWatch;

  Dependencies deps_;
  Clock& clock_;
  StreamController<SessionEvent> events_;
  bool handlingRevocation_ = false;
  std::map<int, std::function<void()>> forgetHooks_;
  // What the check that forgot the stored request found: a watch that starts
  // after the request is forgotten, but before the decision is told, reports it.
  std::optional<AccessRequest> decidedRequest_;
  int nextHookId_ = 0;
  bool deletingAccount_ = false;
  Subscription revoked_;
  Subscription passwordChanges_;
};

}  // namespace talvio
