#pragma once

#include "core/utils/json/json.h"
#include "features/reports/domain/report_repository.h"

#include <memory>

namespace talvio {

class ApiClient;

struct ReportApiPaths {
  // Both ids go in as one encoded segment each.
  static QString report(const QString& chatId, const QString& messageId);
};

// {"reason", "details" (only when there are details to send)}.
Json reportRequestBody(ReportReason reason, const QString& details);

class ApiReportRepository final : public ReportRepository {
 public:
  explicit ApiReportRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // A 400 is the validation failure "message"/"not_reportable".
  QCoro::Task<Result<void>> reportMessage(QString chatId, QString messageId, ReportReason reason,
                                          QString details) override;

 private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace talvio
