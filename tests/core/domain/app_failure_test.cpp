#include "core/diagnostics/developer_log.h"
#include "core/domain/app_failure.h"

#include <QSet>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

struct FormCase {
  AppFailure failure;
  QString code;
  QString text;
  std::string json;
};

TEST(AppFailureTest, CodeTextFormAndJsonInKeyOrder) {
  const std::vector<FormCase> cases = {
      {AppFailure::network(), "network", "AppFailure.network()", R"({"code":"network"})"},
      {AppFailure::sessionRevoked(), "session_revoked", "AppFailure.sessionRevoked()", R"({"code":"session_revoked"})"},
      {AppFailure::forbidden(), "forbidden", "AppFailure.forbidden()", R"({"code":"forbidden"})"},
      {AppFailure::notFound(), "not_found", "AppFailure.notFound()", R"({"code":"not_found"})"},
      {AppFailure::validation("phone", "invalid"), "validation",
       "AppFailure.validation(field: phone, message: invalid)",
       R"({"field":"phone","message":"invalid","code":"validation"})"},
      {AppFailure::conflict(), "conflict", "AppFailure.conflict()", R"({"code":"conflict"})"},
      {AppFailure::fileTooLarge(104857600), "file_too_large", "AppFailure.fileTooLarge(maxBytes: 104857600)",
       R"({"maxBytes":104857600,"code":"file_too_large"})"},
      // Larger than 32 bits stays a number.
      {AppFailure::fileTooLarge(5'000'000'000), "file_too_large", "AppFailure.fileTooLarge(maxBytes: 5000000000)",
       R"({"maxBytes":5000000000,"code":"file_too_large"})"},
      {AppFailure::rateLimited(2900ms), "rate_limited", "AppFailure.rateLimited(retryAfter: 0:00:02.900000)",
       R"({"retryAfter":2,"code":"rate_limited"})"},
      {AppFailure::rateLimited(1h + 2min + 5s + 1us), "rate_limited",
       "AppFailure.rateLimited(retryAfter: 1:02:05.000001)", R"({"retryAfter":3725,"code":"rate_limited"})"},
      {AppFailure::rateLimited(0us), "rate_limited", "AppFailure.rateLimited(retryAfter: 0:00:00.000000)",
       R"({"retryAfter":0,"code":"rate_limited"})"},
      // Truncation toward zero, not flooring.
      {AppFailure::rateLimited(-1500ms), "rate_limited", "AppFailure.rateLimited(retryAfter: -0:00:01.500000)",
       R"({"retryAfter":-1,"code":"rate_limited"})"},
      {AppFailure::rateLimited(), "rate_limited", "AppFailure.rateLimited(retryAfter: null)",
       R"({"code":"rate_limited"})"},
      {AppFailure::unknown(), "unknown", "AppFailure.unknown(debugMessage: null)", R"({"code":"unknown"})"},
      {AppFailure::unknown("bad gateway body"), "unknown", "AppFailure.unknown(debugMessage: bad gateway body)",
       R"({"debugMessage":"bad gateway body","code":"unknown"})"},
      // An empty message is still a message.
      {AppFailure::unknown(QString()), "unknown", "AppFailure.unknown(debugMessage: )",
       R"({"debugMessage":"","code":"unknown"})"},
      {AppFailure::validation("title", "tôo_lông"), "validation",
       "AppFailure.validation(field: title, message: tôo_lông)",
       R"({"field":"title","message":"tôo_lông","code":"validation"})"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(c.failure.code(), c.code);
    EXPECT_EQ(c.failure.toString(), c.text);
    EXPECT_EQ(c.failure.toJson().dump(), c.json);
  }
}

TEST(AppFailureTest, EqualityAndHashFollowVariantAndFields) {
  const std::vector<AppFailure> distinct = {
      AppFailure::network(),
      AppFailure::sessionRevoked(),
      AppFailure::forbidden(),
      AppFailure::notFound(),
      AppFailure::conflict(),
      AppFailure::validation("phone", "invalid"),
      AppFailure::validation("phone", "empty"),
      AppFailure::validation("title", "invalid"),
      // Field and message are not interchangeable.
      AppFailure::validation("invalid", "phone"),
      AppFailure::fileTooLarge(1),
      AppFailure::fileTooLarge(2),
      AppFailure::rateLimited(),
      AppFailure::rateLimited(1s),
      AppFailure::rateLimited(1001ms),
      AppFailure::unknown(),
      AppFailure::unknown("x"),
      AppFailure::unknown(QString()),
  };
  for (size_t i = 0; i < distinct.size(); ++i) {
    for (size_t j = 0; j < distinct.size(); ++j) {
      EXPECT_EQ(distinct[i] == distinct[j], i == j)
          << distinct[i].toString().toStdString() << " vs " << distinct[j].toString().toStdString();
    }
  }

  // Equal values built separately: equal and with equal hashes.
  EXPECT_EQ(AppFailure::validation(QStringLiteral("ph") + "one", "invalid"),
            AppFailure::validation("phone", "invalid"));
  EXPECT_EQ(AppFailure::rateLimited(1000ms), AppFailure::rateLimited(1s));
  std::unordered_set<AppFailure> set(distinct.begin(), distinct.end());
  for (const AppFailure& f : distinct) set.insert(AppFailure(f.variant()));
  EXPECT_EQ(set.size(), distinct.size());
  QSet<AppFailure> qset(distinct.begin(), distinct.end());
  qset.insert(AppFailure::validation("phone", "invalid"));
  EXPECT_EQ(qset.size(), static_cast<qsizetype>(distinct.size()));
}

TEST(AppFailureTest, VariantAccessAndThrownAsValue) {
  const AppFailure failure = AppFailure::validation("pin", "too_many");
  ASSERT_NE(failure.as<AppFailureValidation>(), nullptr);
  EXPECT_EQ(failure.as<AppFailureValidation>()->field, "pin");
  EXPECT_EQ(failure.as<AppFailureNetwork>(), nullptr);
  EXPECT_TRUE(std::holds_alternative<AppFailureValidation>(failure.variant()));

  std::exception_ptr thrown;
  try {
    throw AppFailure::rateLimited(3s);
  } catch (...) {
    thrown = std::current_exception();
  }
  try {
    std::rethrow_exception(thrown);
  } catch (const AppFailure& caught) {
    EXPECT_EQ(caught, AppFailure::rateLimited(3s));
  }
  EXPECT_EQ(errorTypeName(thrown), "talvio::AppFailure");
}

}  // namespace
}  // namespace talvio
