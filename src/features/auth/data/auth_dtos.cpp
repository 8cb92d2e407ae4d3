/*
 * Converts the auth requests and answers to and from JSON. Each reader first insists on an object,
 * then takes its required and optional fields; AuthSessionResponseDto hands its nested records to
 * the readers of the user and the session. Writers leave out optional fields that have no value.
 * The text forms are separate from the JSON and never show a token.
 */
#include "features/auth/data/auth_dtos.h"

#include "features/auth/domain/auth_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

using authjson::utf8;

namespace {
// Keeps three states apart, so that a flag the backend left out shows as null and not as false. A
// plain bool converts to the optional by itself.
QString boolText(std::optional<bool> value) {
  if (!value) return QStringLiteral("null");
  return *value ? QStringLiteral("true") : QStringLiteral("false");
}

// An absent key and a JSON null both give nullptr, while any other non-object, such as a string,
// throws. The pointer leads into `json`, which must outlive its use.
const nlohmann::json* nested(const nlohmann::json& json, const char* record, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  if (!it->is_object()) throw AuthFormatError(QString::fromLatin1(record), QString::fromLatin1(key));
  return &*it;
}
}  // namespace

nlohmann::ordered_json SignInRequestDto::toJson() const {
  // A braced list whose items are all pairs starting with a string becomes a JSON object, and
  // ordered_json keeps the keys in the order written here.
  return {{"phoneNumber", utf8(phoneNumber)}, {"password", utf8(password)}, {"rememberMe", rememberMe}};
}

nlohmann::ordered_json ChangePasswordRequestDto::toJson() const {
  return {{"currentPassword", utf8(currentPassword)}, {"newPassword", utf8(newPassword)}};
}

nlohmann::ordered_json DeleteAccountRequestDto::toJson() const { return {{"password", utf8(password)}}; }

nlohmann::ordered_json CreateAccessRequestDto::toJson() const {
  return {{"firstName", utf8(firstName)},
          {"lastName", utf8(lastName)},
          {"phoneNumber", utf8(phoneNumber)},
          {"password", utf8(password)}};
}

nlohmann::ordered_json AccessRequestStatusQueryDto::toJson() const {
  return {{"phoneNumber", utf8(phoneNumber)}, {"password", utf8(password)}};
}

ApiSessionDto ApiSessionDto::fromJson(const nlohmann::json& json) {
  using namespace authjson;
  // Passed to each field reader as the record's name.
  constexpr const char* r = "ApiSessionDto";
  requireObject(json, r);
  ApiSessionDto dto;
  dto.id = requiredString(json, r, "id");
  dto.token = requiredString(json, r, "token");
  dto.expiresAt = requiredTime(json, r, "expiresAt");
  dto.userId = requiredString(json, r, "userId");
  dto.deviceId = optionalString(json, r, "deviceId");
  return dto;
}

nlohmann::ordered_json ApiSessionDto::toJson() const {
  nlohmann::ordered_json json{
      {"id", utf8(id)}, {"token", utf8(token)}, {"expiresAt", authjson::isoUtc(expiresAt)}, {"userId", utf8(userId)}};
  // Without a device id the key is left out, not written as null.
  if (deviceId) json["deviceId"] = utf8(*deviceId);
  return json;
}

QString ApiSessionDto::toString() const {
  return QStringLiteral("ApiSessionDto(id: ") + id + QStringLiteral(", userId: ") + userId +
         QStringLiteral(", expiresAt: ") + QString::fromStdString(authjson::isoUtc(expiresAt)) +
         QStringLiteral(", token: <redacted>)");
}

// Expiries are compared as instants: 12:00 UTC equals 14:00 at offset +02:00.
bool ApiSessionDto::operator==(const ApiSessionDto& other) const {
  return id == other.id && token == other.token && expiresAt.toUTC() == other.expiresAt.toUTC() &&
         userId == other.userId && deviceId == other.deviceId;
}

ApiUserDto ApiUserDto::fromJson(const nlohmann::json& json) {
  using namespace authjson;
  constexpr const char* r = "ApiUserDto";
  requireObject(json, r);
  ApiUserDto dto;
  dto.id = requiredString(json, r, "id");
  // An absent name becomes an empty string, and toJson() then writes it as one.
  dto.name = optionalString(json, r, "name").value_or(QString());
  dto.phoneNumber = optionalString(json, r, "phoneNumber");
  // An absent ban flag counts as not banned.
  dto.banned = optionalBool(json, r, "banned").value_or(false);
  dto.banExpires = optionalTime(json, r, "banExpires");
  // Stays optional on purpose of its reader: signedIn() asks fetchMe() only when the flag is
  // absent, so a default of false here would skip that call.
  dto.mustChangePassword = optionalBool(json, r, "mustChangePassword");
  return dto;
}

nlohmann::ordered_json ApiUserDto::toJson() const {
  nlohmann::ordered_json json{{"id", utf8(id)}, {"name", utf8(name)}};
  if (phoneNumber) json["phoneNumber"] = utf8(*phoneNumber);
  json["banned"] = banned;
  if (banExpires) json["banExpires"] = authjson::isoUtc(*banExpires);
  if (mustChangePassword) json["mustChangePassword"] = *mustChangePassword;
  return json;
}

// Shows the id and the two flags; the name and the phone number stay out of the text.
QString ApiUserDto::toString() const {
  return QStringLiteral("ApiUserDto(id: ") + id + QStringLiteral(", banned: ") + boolText(banned) +
         QStringLiteral(", mustChangePassword: ") + boolText(mustChangePassword) + ')';
}

AuthSessionResponseDto AuthSessionResponseDto::fromJson(const nlohmann::json& json) {
  constexpr const char* r = "AuthSessionResponseDto";
  authjson::requireObject(json, r);
  AuthSessionResponseDto dto;
  // A missing or null user leaves the field empty, and the caller decides whether that is an
  // error. A user that is present still has to pass its own reader.
  if (const auto* user = nested(json, r, "user")) dto.user = ApiUserDto::fromJson(*user);
  if (const auto* session = nested(json, r, "session")) dto.session = ApiSessionDto::fromJson(*session);
  // This is the token beside the two records, separate from the one inside the session;
  // signInReplyOf() chooses between them.
  dto.token = authjson::optionalString(json, r, "token");
  return dto;
}

nlohmann::ordered_json AuthSessionResponseDto::toJson() const {
  // Started as an object because a default value is null: with all three fields absent the result
  // is {} and not null.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (user) json["user"] = user->toJson();
  if (session) json["session"] = session->toJson();
  if (token) json["token"] = utf8(*token);
  return json;
}

// The redaction mark is fixed text, so it appears even when there is no token.
QString AuthSessionResponseDto::toString() const {
  return QStringLiteral("AuthSessionResponseDto(user: ") + (user ? user->toString() : QStringLiteral("null")) +
         QStringLiteral(", session: ") + (session ? session->toString() : QStringLiteral("null")) +
         QStringLiteral(", token: <redacted>)");
}

UserMeDto UserMeDto::fromJson(const nlohmann::json& json) {
  using namespace authjson;
  constexpr const char* r = "UserMeDto";
  requireObject(json, r);
  UserMeDto dto;
  dto.id = requiredString(json, r, "id");
  // Unlike in ApiUserDto an absent flag becomes false here, because signedIn() takes this answer
  // as final and has nothing further to ask.
  dto.mustChangePassword = optionalBool(json, r, "mustChangePassword").value_or(false);
  return dto;
}

nlohmann::ordered_json UserMeDto::toJson() const {
  return {{"id", utf8(id)}, {"mustChangePassword", mustChangePassword}};
}

QString UserMeDto::toString() const {
  return QStringLiteral("UserMeDto(id: ") + id + QStringLiteral(", mustChangePassword: ") +
         boolText(mustChangePassword) + ')';
}

}  // namespace talvio
