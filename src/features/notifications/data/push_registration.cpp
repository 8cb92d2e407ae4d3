/*
 * Registers and removes this device's push token at the backend and keeps the record of the
 * notification prompt in the secure store. ApiPushRepository checks the token, builds the JSON
 * body and hands the request to the API client, whose result it returns unchanged.
 * PlatformNotificationPermissions reads its small JSON record afresh for each question, and
 * storage failures end in the log instead of reaching the caller.
 */
#include "features/notifications/data/push_registration.h"

#include "core/diagnostics/developer_log.h"
#include "core/network/api_client.h"
#include "core/security/secure_store.h"

#include <nlohmann/json.hpp>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {
const QString kPushRegistrationLog = u"talvio.notifications"_s;
}

QString PushRegistration::toString() const {
  // Both tables are indexed by the enum's value, so their order has to follow the order of the
  // enumerators.
  static const char* providers[] = {"fcm", "apns", "fake"};
  static const char* platforms[] = {"android", "ios", "macos", "windows", "linux"};
  return u"PushRegistration(token: <redacted>, provider: "_s +
         QString::fromLatin1(providers[static_cast<int>(provider)]) + u", platform: "_s +
         QString::fromLatin1(platforms[static_cast<int>(platform)]) + u", voipToken: "_s +
         (voipToken ? u"<redacted>"_s : u"null"_s) + u", clearVoipToken: "_s +
         (clearVoipToken ? u"true"_s : u"false"_s) + u")"_s;
}

// voipToken has three forms: text sets it, null clears it, and a missing key says nothing about
// it. " AB12 " becomes "ab12" and wins over clearVoipToken; a blank one gives null with the flag
// and no key without it. The main token is trimmed but keeps its case.
Json ApiPushRepository::bodyOf(const PushRegistration& registration) {
  Json body = Json::object();
  body["token"] = registration.token.trimmed().toStdString();
  const QString voip = registration.voipToken ? registration.voipToken->trimmed().toLower() : QString();
  if (!voip.isEmpty()) {
    body["voipToken"] = voip.toStdString();
  } else if (registration.clearVoipToken) {
    body["voipToken"] = nullptr;
  }
  return body;
}

QCoro::Task<Result<void>> ApiPushRepository::registerDevice(PushRegistration registration) {
  if (registration.token.trimmed().isEmpty()) co_return Err{AppFailure::validation(u"token"_s, u"empty"_s)};
  BodyOptions options;
  // Goes through text to get from the Json type of bodyOf() to a plain nlohmann::json.
  options.body = nlohmann::json::parse(bodyOf(registration).dump());
  auto request = api_->put(path, std::move(options));
  co_return co_await std::move(request);
}

QCoro::Task<Result<void>> ApiPushRepository::unregister() {
  auto request = api_->del(path, ApiClient::ignoreBody);
  co_return co_await std::move(request);
}

QCoro::Task<PlatformNotificationPermissions::Record> PlatformNotificationPermissions::readRecord() {
  Record record;
  try {
    auto reading = store_->read(storeKey);
    const auto text = co_await std::move(reading);
    if (text) {
      // With exceptions turned off, bad text gives a discarded value; the throw below sends it
      // down the same path as a failed read.
      const auto json = nlohmann::json::parse(text->toStdString(), nullptr, false);
      if (json.is_discarded()) throw std::runtime_error("not JSON");
      if (json.is_object()) {
        // Only a JSON true counts: 1, "true" or a missing key leave the flag false.
        record.asked = json.contains("asked") && json["asked"] == true;
        record.promptDone = json.contains("promptDone") && json["promptDone"] == true;
      }
    }
  } catch (...) {
    developerLog(kPushRegistrationLog, LogLevel::warning, u"could not read the record: "_s, std::current_exception());
    record = Record{};
  }
  co_return record;
}

QCoro::Task<bool> PlatformNotificationPermissions::promptDone() {
  const Record record = co_await readRecord();
  co_return record.promptDone;
}

QCoro::Task<> PlatformNotificationPermissions::markPromptDone() {
  // Read first because the write replaces the whole record, and asked has to survive it. After a
  // failed read, asked is written as false.
  const Record record = co_await readRecord();
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["asked"] = record.asked;
  json["promptDone"] = true;
  try {
    auto writing = store_->write(storeKey, QString::fromStdString(json.dump()));
    co_await std::move(writing);
  } catch (...) {
    // The caller is not told, so promptDone() can still answer false later.
    developerLog(kPushRegistrationLog, LogLevel::warning, u"could not save the record: "_s, std::current_exception());
  }
}

QCoro::Task<bool> PlatformNotificationPermissions::openSettings() {
  developerLog(kPushRegistrationLog, LogLevel::warning, u"could not open the settings: no settings page on this desktop"_s);
  co_return false;
}

}  // namespace talvio
