/*
 * Turns the backend's JSON for calls into typed values and raises JsonFormatError at the first
 * required part that is absent or unreadable. CallJoinDto::fromJson hands the nested call to
 * CallDto::fromJson and reads the connection data itself. Both look keys up through the same local
 * helper, so an absent key and an explicit null take the same path.
 */
#include "features/calls/data/api/dto/call_dto.h"

#include "core/utils/enum_names.h"
#include "core/utils/json/json_errors.h"
#include "core/utils/json/lenient_json.h"
#include "core/utils/json/strict_json.h"

#include <QHashFunctions>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

constexpr std::array<const char*, 3> kStatusNames{"ringing", "accepted", "ended"};
constexpr std::array<const char*, 3> kCallDtoStatusWords{"RINGING", "ACCEPTED", "ENDED"};
constexpr std::array<const char*, 7> kOutcomeNames{"completed", "missed", "declined", "cancelled",
                                                   "busy",      "failed", "unknown"};
// There is no word for the seventh outcome, unknown: it is the fallback that CallDto::fromJson
// passes along with this table.
constexpr std::array<const char*, 6> kOutcomeWords{"COMPLETED", "MISSED", "DECLINED", "CANCELLED", "BUSY", "FAILED"};

// Returns a shared null for an absent key, so callers need no presence check. Otherwise the
// reference points into the object and is valid only as long as that object is.
const Json& member(const Json& object, const char* key) {
  static const Json kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// " c1 " gives "c1"; an absent key or a text of blanks raises an error that names the key.
QString requiredId(const Json& object, const char* key) {
  const auto text = stringValue(member(object, key));
  if (!text || text->trimmed().isEmpty()) throw JsonFormatError(QString::fromLatin1(key));
  return text->trimmed();
}

}  // namespace

QString nameOf(CallStatusDto status) { return enumName(kStatusNames, status); }
QString nameOf(CallOutcomeDto outcome) { return enumName(kOutcomeNames, outcome); }

CallResult resultOf(CallOutcomeDto outcome) {
  switch (outcome) {
    case CallOutcomeDto::completed:
      return CallResult::answered;
    case CallOutcomeDto::declined:
      return CallResult::declined;
    case CallOutcomeDto::missed:
    case CallOutcomeDto::cancelled:
    case CallOutcomeDto::busy:
    case CallOutcomeDto::failed:
    case CallOutcomeDto::unknown:
      return CallResult::missed;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn about an outcome added later.
  return CallResult::missed;
}

std::optional<std::chrono::milliseconds> CallDto::duration() const {
  if (!acceptedAt || !endedAt) return std::nullopt;
  // If the end lies 2000 ms before the acceptance, msecsTo gives -2000 and the result is 0.
  return std::chrono::milliseconds(std::max<qint64>(0, acceptedAt->msecsTo(*endedAt)));
}

QString CallDto::toString() const {
  return QStringLiteral("CallDto(%1, %2, %3)")
      .arg(id, nameOf(status), outcome ? nameOf(*outcome) : QStringLiteral("-"));
}

std::size_t CallDto::hash() const {
  // -1 marks an absent outcome, since the enumerators start at 0. An absent time hashes like an
  // invalid QDateTime.
  return qHashMulti(0, id, chatId, callerId, calleeId, static_cast<int>(kind), static_cast<int>(status),
                    outcome ? static_cast<int>(*outcome) : -1, createdAt.value_or(QDateTime()),
                    acceptedAt.value_or(QDateTime()), endedAt.value_or(QDateTime()));
}

CallDto CallDto::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
  CallDto call;
  call.id = requiredId(json, "id");
  call.chatId = requiredId(json, "chatId");
  call.callerId = requiredId(json, "callerId");
  call.calleeId = requiredId(json, "calleeId");
  const auto kind = stringValue(member(json, "kind"));
  // " video " matches after trimming and upper-casing; an absent or different word means voice.
  call.kind = kind && kind->trimmed().toUpper() == QLatin1String("VIDEO") ? CallMedia::video : CallMedia::voice;
  const auto status = stringValue(member(json, "status"));
  const auto parsed = status ? enumFromName<CallStatusDto>(kCallDtoStatusWords, *status) : std::nullopt;
  if (!parsed) throw JsonFormatError(QStringLiteral("status"));
  call.status = *parsed;
  // An absent or null outcome stays empty, which is distinct from unknown.
  if (const Json& outcome = member(json, "outcome"); !outcome.is_null()) {
    call.outcome = enumFromJsonWord(kOutcomeWords, outcome, CallOutcomeDto::unknown);
  }
  call.createdAt = LenientTimeConverter::fromJson(member(json, "createdAt"));
  call.acceptedAt = LenientTimeConverter::fromJson(member(json, "acceptedAt"));
  call.endedAt = LenientTimeConverter::fromJson(member(json, "endedAt"));
  return call;
}

CallJoinDto CallJoinDto::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
  const Json& callJson = member(json, "call");
  // Checked here so that the error names "call"; CallDto::fromJson would raise its general message
  // instead.
  if (!callJson.is_object()) throw JsonFormatError(QStringLiteral("call"));
  CallJoinDto join{CallDto::fromJson(callJson), requiredId(json, "livekitUrl"), {}};
  const auto token = stringValue(member(json, "token"));
  // Tested and kept untrimmed, unlike the ids and the URL.
  if (!token || token->isEmpty()) throw JsonFormatError(QStringLiteral("token"));
  join.token = *token;
  return join;
}

}  // namespace talvio
