#pragma once

#include "core/utils/json/json.h"
#include "core/domain/call_media.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>

namespace talvio {

// In rank order: a call never goes back to a lower status.
enum class CallStatusDto { ringing, accepted, ended };
QString nameOf(CallStatusDto status);

enum class CallOutcomeDto { completed, missed, declined, cancelled, busy, failed, unknown };
QString nameOf(CallOutcomeDto outcome);
// completed: answered; declined: declined; everything else: missed.
CallResult resultOf(CallOutcomeDto outcome);

// One call as the backend describes it, in REST answers and realtime call events.
struct CallDto {
  QString id;
  QString chatId;
  QString callerId;
  QString calleeId;
  CallMedia kind = CallMedia::voice;
  CallStatusDto status = CallStatusDto::ringing;
  std::optional<CallOutcomeDto> outcome;
  // UTC.
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> acceptedAt;
  std::optional<QDateTime> endedAt;

  bool operator==(const CallDto&) const = default;

  // From acceptance to end, never negative; none unless both are known.
  std::optional<std::chrono::milliseconds> duration() const;
  // "CallDto(c1, ringing, -)": no person ids, no times.
  QString toString() const;
  std::size_t hash() const;

  // The ids must be non-empty after trimming (kept trimmed) and "status" one
  // of "RINGING", "ACCEPTED", "ENDED"; otherwise raises JsonFormatError whose
  // message is the failing key. Times and outcomes never fail.
  static CallDto fromJson(const Json& json);
};

// The answer of starting or accepting a call. Its text form never shows the
// URL or the token.
struct CallJoinDto {
  CallDto call;
  // Trimmed.
  QString livekitUrl;
  // Kept exactly as sent.
  QString token;

  bool operator==(const CallJoinDto&) const = default;
  QString toString() const { return QStringLiteral("CallJoinDto(%1)").arg(call.toString()); }
  // Raises JsonFormatError "call", "livekitUrl" or "token", or the call's own.
  static CallJoinDto fromJson(const Json& json);
};

}  // namespace talvio
