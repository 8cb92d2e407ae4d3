#pragma once

#include "core/domain/result.h"
#include "features/reports/domain/report_reason.h"

#include <QCoroTask>
#include <QString>

namespace talvio {

// Reports of messages to the organisation's administrators.
class ReportRepository {
 public:
  virtual ~ReportRepository() = default;
  // Details may be empty.
  virtual QCoro::Task<Result<void>> reportMessage(QString chatId, QString messageId, ReportReason reason,
                                                  QString details) = 0;
};

}  // namespace talvio
