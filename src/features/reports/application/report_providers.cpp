/*
 * Runs one message's report form: the setters replace its state, and send() posts the report
 * through the repository and then, when a user id is set in alsoBlock, blocks that user. While
 * sending is true, choose(), setAlsoBlock() and a second send() change nothing. After each wait
 * send() checks whether the form is still there: if so the result goes into the state, otherwise a
 * sent report is told through afterClose.
 */
#include "features/reports/application/report_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/di/api_providers.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/reports/data/api_report_repository.h"

namespace talvio {

const Provider<std::shared_ptr<ReportRepository>> reportRepositoryProvider{
    QStringLiteral("reportRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<ReportRepository> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return std::make_shared<ApiReportRepository>(ref.watch(apiClientProvider));
    }};

ReportFormState ReportForm::build(Ref& ref) {
  // Ends the guards handed out so far, so a send() still waiting sees that its form is gone and
  // leaves the state alone.
  ref.onDispose([this] { lifetime_.renew(); });
  return {};
}

void ReportForm::choose(ReportReason reason) {
  ReportFormState current = state();
  if (current.sending || current.reason == reason) return;
  current.reason = reason;
  setState(std::move(current));
}

void ReportForm::setDetails(const QString& details) {
  ReportFormState current = state();
  if (current.details == details) return;
  current.details = details;
  setState(std::move(current));
}

void ReportForm::setAlsoBlock(std::optional<QString> userId) {
  ReportFormState current = state();
  if (current.sending || current.alsoBlock == userId) return;
  current.alsoBlock = std::move(userId);
  setState(std::move(current));
}

QCoro::Task<ReportSendOutcome> ReportForm::send(AfterClose afterClose) {
  ReportFormState start = state();
  // Without a reason nothing is sent, and a second call during a send starts no second request.
  if (!start.reason || start.sending) co_return ReportSendOutcome::ignored;
  const std::optional<QString> alsoBlock = start.alsoBlock;
  start.sending = true;
  start.failure.reset();
  start.blockFailure.reset();
  setState(start);

  // Taken before the wait: the form may be gone when the answer comes, the
  // block must still happen.
  const LifetimeGuard alive = lifetime_.guard();
  const std::shared_ptr<ReportRepository> repository = ref().read(reportRepositoryProvider);
  const std::shared_ptr<BlockActions> blocking =
      alsoBlock ? ref().read(blockActionsProvider.notifier()) : std::shared_ptr<BlockActions>();
  auto reporting = repository->reportMessage(key_.first, key_.second, *start.reason, start.details);
  const Result<void> result = co_await std::move(reporting);

  // The block waits for a successful report; when the report fails, the sender is not blocked.
  if (result.ok() && alsoBlock) {
    auto blockingNow = blocking->block(*alsoBlock);
    const Result<void> blocked = co_await std::move(blockingNow);
    const std::optional<AppFailure> blockFailure =
        blocked.err() ? std::optional<AppFailure>(blocked.err()->failure) : std::nullopt;
    // The closed form can no longer show the result, so the callback gets it: the block's failure,
    // or nothing when both steps worked.
    if (!alive || !mounted()) {
      if (afterClose) afterClose(blockFailure);
      co_return ReportSendOutcome::ignored;
    }
    ReportFormState done = state();
    done.sending = false;
    // A failed block still counts as sent, because the report itself arrived; the failure is kept
    // beside that outcome.
    done.blockFailure = blockFailure;
    setState(std::move(done));
    co_return ReportSendOutcome::sent;
  }
  if (!alive || !mounted()) {
    // A report that failed after the form closed ends silently.
    if (result.ok() && afterClose) afterClose(std::nullopt);
    co_return ReportSendOutcome::ignored;
  }

  // Read again rather than reusing start, so changes made during the wait are kept.
  ReportFormState done = state();
  done.sending = false;
  ReportSendOutcome outcome = ReportSendOutcome::sent;
  if (const Err* err = result.err()) {
    if (err->failure.is<AppFailureNotFound>()) {
      // No failure is stored here, so the form gets no error banner; the outcome alone tells the
      // caller.
      outcome = ReportSendOutcome::gone;
    } else if (err->failure.is<AppFailureSessionRevoked>()) {
      outcome = ReportSendOutcome::ignored;
    } else {
      done.failure = err->failure;
      outcome = ReportSendOutcome::failed;
    }
  }
  setState(std::move(done));
  co_return outcome;
}

const NotifierFamily<ReportFormKey, ReportForm> reportFormProvider{QStringLiteral("reportFormProvider"),
                                                                   {.autoDispose = true}};

}  // namespace talvio
