/*
 * Sends a report as a POST to the message's own path. reportMessage() refuses empty ids, builds
 * path and body with the two helpers above it, and turns a 400 into a validation failure.
 */
#include "features/reports/data/api_report_repository.h"

#include "core/network/api_client.h"

#include <nlohmann/json.hpp>

namespace talvio {

QString ReportApiPaths::report(const QString& chatId, const QString& messageId) {
  return apiPath({"api", "v1", "mobile", "chats", chatId, "messages", messageId, "report"});
}

Json reportRequestBody(ReportReason reason, const QString& details) {
  Json body{{"reason", wireValueOf(reason).toStdString()}};
  // Blank details leave the key out instead of sending an empty string: spam with "  " gives just
  // {"reason": "SPAM"}.
  if (const auto sent = reportDetailsToSend(details)) body["details"] = sent->toStdString();
  return body;
}

QCoro::Task<Result<void>> ApiReportRepository::reportMessage(QString chatId, QString messageId, ReportReason reason,
                                                             QString details) {
  // Empty ids would change which resource the path names: nothing to report.
  if (chatId.isEmpty() || messageId.isEmpty()) co_return Err{AppFailure::notFound()};
  PostOptions options;
  options.body = reportRequestBody(reason, details);
  // Only a 400 gets a result of its own; for other errors the empty return hands the decision back
  // to the client.
  ApiRecover<void> recover = [](const ApiError& error) -> std::optional<Result<void>> {
    if (error.status == 400) {
      return Result<void>(Err{AppFailure::validation(QStringLiteral("message"), QStringLiteral("not_reportable"))});
    }
    return std::nullopt;
  };
  auto request = api_->post(ReportApiPaths::report(chatId, messageId), ApiClient::ignoreBody, std::move(options),
                            std::move(recover));
  co_return co_await std::move(request);
}

}  // namespace talvio
