#pragma once

#include "core/di/di.h"
#include "core/utils/lifetime.h"
#include "features/reports/domain/report_reason.h"
#include "features/reports/domain/report_repository.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace talvio {

extern const Provider<std::shared_ptr<ReportRepository>> reportRepositoryProvider;

// What one report form holds, from the first choice to the outcome.
struct ReportFormState {
  std::optional<ReportReason> reason;
  // As typed.
  QString details;
  // The sender to block together with the report.
  std::optional<QString> alsoBlock;
  bool sending = false;
  std::optional<AppFailure> failure;
  // Why the block after a sent report failed.
  std::optional<AppFailure> blockFailure;

  bool operator==(const ReportFormState&) const = default;
};

// The key of a report form: the chat id and the message's server id.
using ReportFormKey = std::pair<QString, QString>;

// The state of the report form of one message; lives while a form for that
// message is shown.
class ReportForm final : public Notifier<ReportFormState> {
 public:
  explicit ReportForm(ReportFormKey key) : key_(std::move(key)) {}

  ReportFormState build(Ref& ref) override;

  const QString& chatId() const { return key_.first; }
  const QString& messageId() const { return key_.second; }

  void choose(ReportReason reason);
  void setDetails(const QString& details);
  void setAlsoBlock(std::optional<QString> userId);

  // Sends the report, then blocks the sender when asked to. The block runs
  // even when the form closes while the report is on its way; `afterClose`
  // then hears how the whole ended (the block's failure, if any), so the
  // opener can say so.
  using AfterClose = std::function<void(std::optional<AppFailure> blockFailure)>;
  QCoro::Task<ReportSendOutcome> send(AfterClose afterClose = {});

 private:
  ReportFormKey key_;
  Lifetime lifetime_;
};

extern const NotifierFamily<ReportFormKey, ReportForm> reportFormProvider;

}  // namespace talvio
