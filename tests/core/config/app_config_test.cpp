/*
 * Checks that AppConfig::resolve turns build defines into either a configuration or an
 * AppConfigError with an exact message. Small helpers rebuild the URLs and messages from the
 * compiled endpoints, and one table runs through accepted spellings, single problems and pairs of
 * problems whose order matters. The remaining tests cover parsing, text forms, equality, the
 * feature flags and the support address.
 */
#include "core/config/app_config.h"
#include "core/config/build_defines.h"
#include "core/config/feature_flags.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <variant>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The endpoints come from the build; the dev build points staging at the local
// backend. Expectations are built from them, never written out.
const QString kProduction = productionApiEndpoint();
const QString kStaging = stagingApiEndpoint();

// The URL as QUrl writes it back, with scheme and host in lower case. The mismatch messages quote
// this form, while a resolved AppConfig keeps the capitals it was given.
QString parsed(const QString& url) { return QUrl(url).toString(); }

QString withScheme(const QString& url, const QString& scheme) {
  QString result = url;
  return result.replace(0, url.indexOf(QLatin1Char(':')), scheme);
}

QString withUpperCaseHost(const QString& url) {
  const QString host = QUrl(url).host();
  QString result = url;
  return result.replace(url.indexOf(host), host.size(), host.toUpper());
}

// The app's environment fills %1 twice, as its name and as the config file to build with. All
// three values go in with one arg() call, so a percent sign inside the URL is not taken for
// another place to fill.
QString mustNotUse(const QString& env, const QString& urlEnv, const QString& url) {
  return QStringLiteral("The %1 app must not use the %2 API (%3). Build it with cmake -DTALVIO_DEFINES=config/%1.json.")
      .arg(env, urlEnv, parsed(url));
}

// Used when the URL belongs to no environment, or to the right one but not over https.
QString mustUse(const QString& env, const QString& endpoint, const QString& url) {
  return QStringLiteral("The %1 app must use %2, not %3.").arg(env, endpoint, parsed(url));
}

QString notAUrl(const QString& text) {
  return QStringLiteral("API_BASE_URL \"%1\" is not a URL like https://api.example.com.").arg(text);
}

TEST(AppConfigTest, EndpointsAreDistinctHttpsUrls) {
  // The environment checks tell environments apart by host alone.
  for (const QString& endpoint : {kProduction, kStaging}) {
    // Strict mode rejects characters that QUrl's default tolerant mode would quietly correct, so
    // an endpoint passes only if it is written properly.
    const QUrl url(endpoint, QUrl::StrictMode);
    EXPECT_TRUE(url.isValid()) << endpoint.toStdString();
    EXPECT_EQ(url.scheme(), "https") << endpoint.toStdString();
    EXPECT_FALSE(url.host().isEmpty()) << endpoint.toStdString();
  }
  ASSERT_NE(QUrl(kProduction).host(), QUrl(kStaging).host());
}

// One row of the table. The defines are given in the order backend, APP_ENV, API_BASE_URL and
// support address; the last stays empty here and has its own test below.
struct ResolveCase {
  const char* label;
  BuildDefines defines;
  // Either the resolved configuration or the message of the AppConfigError.
  std::variant<AppConfig, QString> expected;
};

TEST(AppConfigTest, ResolvesOrRefusesWithTheFirstProblem) {
  const AppConfig production{Backend::api, kProduction, AppEnvironment::production};
  const AppConfig staging{Backend::api, kStaging, AppEnvironment::staging};
  const QString noAppEnv = QStringLiteral(
      "This release build has BACKEND=api but no APP_ENV. Build it with cmake -DTALVIO_DEFINES=config/production.json "
      "or config/staging.json.");
  const QString unknownAppEnv = QStringLiteral(
      "APP_ENV \"qa\" is unknown. Use APP_ENV=production or APP_ENV=staging (config/production.json, "
      "config/staging.json).");
  // A well-formed https URL whose host belongs to neither environment: it passes the URL check and
  // is refused only when compared with the environment.
  const QString foreignUrl = QStringLiteral("https://elsewhere.example.org/v1");

  // An empty URL stands for the staging API, which suits a staging app and is refused for a
  // production one. The host alone decides whose API a URL is, so production's address over plain
  // http is still production's: the staging app is told it must not use it, and the production app
  // is told which endpoint it must use.
  const std::vector<ResolveCase> cases = {
      {"production defines", {"api", "production", kProduction, ""}, production},
      {"staging defines: empty URL means staging", {"api", "staging", "", ""}, staging},
      {"backend trimmed and lower-cased", {" API ", "production", kProduction, ""}, production},
      {"environment trimmed and lower-cased", {"api", " Staging\t", kStaging, ""}, staging},
      {"URL trimmed", {"api", "production", "  " + kProduction + "\n", ""}, production},
      {"URL host in capitals selects its environment",
       {"api", "production", withUpperCaseHost(kProduction), ""},
       AppConfig{Backend::api, withUpperCaseHost(kProduction), AppEnvironment::production}},
      {"URL scheme in capitals",
       {"api", "staging", withScheme(kStaging, "HTTPS"), ""},
       AppConfig{Backend::api, withScheme(kStaging, "HTTPS"), AppEnvironment::staging}},

      {"empty backend",
       {"", "production", kProduction, ""},
       QStringLiteral("This release build has an unknown BACKEND \"\". Use BACKEND=api or BACKEND=fake.")},
      {"unknown backend wins over every later problem",
       {" graphql ", "qa", "ftp://x", ""},
       QStringLiteral("This release build has an unknown BACKEND \" graphql \". Use BACKEND=api or BACKEND=fake.")},
      {"fake backend",
       {"fake", "production", kProduction, ""},
       QStringLiteral("This release build has no fake backend: BACKEND must be exactly \"fake\" for a demo build "
                      "(it was \"fake\").")},
      {"fake backend as written",
       {" Fake ", "", "", ""},
       QStringLiteral("This release build has no fake backend: BACKEND must be exactly \"fake\" for a demo build "
                      "(it was \" Fake \").")},

      {"ftp URL", {"api", "production", "ftp://files.example.com", ""}, notAUrl("ftp://files.example.com")},
      {"https URL without host", {"api", "production", " https:// ", ""}, notAUrl("https://")},
      {"relative URL", {"api", "production", "api.example.com", ""}, notAUrl("api.example.com")},
      {"unparsable URL", {"api", "production", "https://bad host/", ""}, notAUrl("https://bad host/")},
      {"URL problem before environment problems", {"api", "qa", "ftp://x", ""}, notAUrl("ftp://x")},

      {"no APP_ENV", {"api", "", kProduction, ""}, noAppEnv},
      {"APP_ENV of spaces is none", {"api", "   ", kStaging, ""}, noAppEnv},
      {"unknown APP_ENV", {"api", "qa", kProduction, ""}, unknownAppEnv},
      {"unknown APP_ENV before a later-list problem", {"api", "qa", foreignUrl, ""}, unknownAppEnv},
      {"empty URL is the staging API", {"api", "production", "", ""}, mustNotUse("production", "staging", kStaging)},
      {"staging app on the production API",
       {"api", "staging", kProduction, ""},
       mustNotUse("staging", "production", kProduction)},
      {"production app on plain http",
       {"api", "production", withScheme(kProduction, "http"), ""},
       mustUse("production", kProduction, withScheme(kProduction, "http"))},
      {"staging app on a foreign host", {"api", "staging", foreignUrl, ""}, mustUse("staging", kStaging, foreignUrl)},
      {"wrong environment wins over plain http",
       {"api", "staging", withScheme(kProduction, "http"), ""},
       mustNotUse("staging", "production", withScheme(kProduction, "http"))},
  };

  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts as a text that matches no row's message, so it cannot pass for a result of resolve().
    std::variant<AppConfig, QString> actual = QStringLiteral("(not run)");
    try {
      actual = AppConfig::resolve(c.defines);
    } catch (const AppConfigError& e) {
      actual = e.message();
      // what() must carry the same text as message(), in UTF-8. The temporary byte array lives
      // until the comparison is done.
      EXPECT_STREQ(e.what(), e.message().toUtf8().constData());
    }
    if (const auto* config = std::get_if<AppConfig>(&actual)) {
      // The streamed values are evaluated only when the assertion fails, and then the row is known
      // to hold a message, so std::get cannot throw here.
      ASSERT_TRUE(std::holds_alternative<AppConfig>(c.expected))
          << "resolved to " << config->toString().toStdString()
          << ", expected: " << std::get<QString>(c.expected).toStdString();
      // toString() leaves out the URL, so it is printed separately; otherwise two configurations
      // that differ only there would look alike in the failure.
      EXPECT_EQ(*config, std::get<AppConfig>(c.expected))
          << config->toString().toStdString() << " " << config->apiBaseUrl.toStdString();
    } else {
      // A failed ASSERT ends the whole test and skips the remaining rows, whereas a failed EXPECT
      // lets them run. It is needed because std::get on the wrong alternative would throw.
      ASSERT_TRUE(std::holds_alternative<QString>(c.expected))
          << "refused: " << std::get<QString>(actual).toStdString();
      EXPECT_EQ(std::get<QString>(actual), std::get<QString>(c.expected));
    }
  }
}

TEST(AppConfigTest, ThisBuildResolves) {
  // Both sides start from the compiled defines, so this holds for either environment the build may
  // name.
  EXPECT_EQ(AppConfig::fromEnvironment(), AppConfig::resolve(compiledBuildDefines()));
  EXPECT_TRUE(AppConfig::fromEnvironment().environment.has_value());
}

TEST(AppConfigTest, FakeBackendNotCompiledThrows) {
  try {
    fakeBackendNotCompiled();
    FAIL() << "did not throw";
  } catch (const AppConfigError& e) {
    // toString() puts the type's name before the message, which message() and what() do not.
    EXPECT_EQ(e.toString(),
              "AppConfigError: The fake backend is not in this build. Build with cmake -DBACKEND=fake for a demo.");
  }
}

TEST(AppConfigTest, ParsingAndTextForms) {
  EXPECT_EQ(Backend::tryParse(" FAKE "), Backend::fake);
  // The whole word has to match; a known name at the beginning is not enough.
  EXPECT_EQ(Backend::tryParse("apis"), std::nullopt);
  EXPECT_EQ(AppEnvironment::tryParse("Production"), AppEnvironment::production);
  EXPECT_EQ(AppEnvironment::tryParse(""), std::nullopt);
  // The scheme plays no part in finding the environment, which is why a plain http URL can be
  // reported as the wrong use of a known API.
  EXPECT_EQ(AppEnvironment::ofApiUrl(QUrl(withScheme(kStaging, "http"))), AppEnvironment::staging);
  EXPECT_EQ(AppEnvironment::ofApiUrl(QUrl("https://elsewhere.example.org")), std::nullopt);
  EXPECT_EQ(AppEnvironment(AppEnvironment::production).apiBaseUrl(), kProduction);

  EXPECT_EQ(Backend(Backend::api).toString(), "Backend.api");
  EXPECT_EQ(AppEnvironment(AppEnvironment::staging).toString(), "AppEnvironment.staging");
  EXPECT_EQ((AppConfig{Backend::api, kProduction, AppEnvironment::production}).toString(),
            "AppConfig(backend: api, environment: production)");
  // Without an environment its part of the text is left out altogether.
  EXPECT_EQ((AppConfig{Backend::fake, kProduction, std::nullopt}).toString(), "AppConfig(backend: fake)");
  // URLs are compared as written, so one trailing slash makes two configurations unequal.
  EXPECT_NE((AppConfig{Backend::api, kProduction, std::nullopt}),
            (AppConfig{Backend::api, kProduction + "/", std::nullopt}));
  EXPECT_EQ(FeatureFlags::ofThisBuild(), FeatureFlags{false});
  EXPECT_EQ(FeatureFlags{true}.toString(), "FeatureFlags(requestAccess: true)");
  EXPECT_EQ(FeatureFlags::ofThisBuild().toString(), "FeatureFlags(requestAccess: false)");
}

TEST(AppConfigTest, SupportEmail) {
  // An address of spaces counts as none and gives the built-in one; any other is trimmed.
  EXPECT_EQ(supportEmailFrom({"api", "production", "", "   "}), builtInSupportEmail());
  EXPECT_EQ(supportEmailFrom({"api", "production", "", " help@example.com "}), "help@example.com");
  EXPECT_FALSE(supportEmailFromEnvironment().isEmpty());
}

}  // namespace
}  // namespace talvio
