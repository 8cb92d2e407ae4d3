/*
 * Turns a failed request into an ApiError and answers questions about it. fromHttpFailure passes
 * an answer on to fromResponse, which reads the wait from the headers first and then the fields of
 * an object body; without an answer only the cancelled flag is kept. The small helpers give
 * nothing for a missing, mistyped or out-of-range value, so a malformed error body leaves fields
 * empty instead of throwing. The code queries then work on the stored fields without changing
 * them.
 */
#include "core/network/api_error.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

using std::chrono::milliseconds;

// The longest wait the backend can ask for; longer ones are cut to it, so no
// timer overflows and a wrong header cannot stall the app for days.
constexpr qint64 kMaxWaitMs = 3600 * 1000;

// Whole seconds as a wait, at most kMaxWaitMs; nothing when negative.
std::optional<milliseconds> secondsToWait(qint64 seconds) {
  if (seconds < 0) return std::nullopt;
  // The cut is made in seconds, before multiplying, so even the largest qint64 gives 3600000 ms
  // instead of overflowing.
  return milliseconds(std::min(seconds, kMaxWaitMs / 1000) * 1000);
}

// Nothing means the text is not a whole number, so retryAfterFrom can go on to try it as a date. A
// number with too many digits still counts as one and is pinned to the end of the range, which
// secondsToWait then cuts or refuses.
std::optional<qint64> parseWholeNumber(const QString& text) {
  static const QRegularExpression kWhole(QStringLiteral("^[+-]?[0-9]+$"));
  if (!kWhole.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  // Too many digits: as far from zero as a count can be.
  if (!ok)
    return text.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
  return value;
}

int monthOf(const QString& name) {
  static const QStringList kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
  // January gives 1. An unknown name gives 0, since indexOf returns -1, and utcInstant refuses
  // that.
  return static_cast<int>(kMonths.indexOf(name.toLower())) + 1;
}

// Gives an invalid QDateTime for a date or time that does not exist, such as 31 February or second
// 60, so callers must check isValid().
QDateTime utcInstant(int year, int month, int day, int hour, int minute, int second) {
  const QDate date(year, month, day);
  const QTime time(hour, minute, second);
  if (month < 1 || !date.isValid() || !time.isValid()) return {};
  return QDateTime(date, time, QTimeZone::utc());
}

std::optional<milliseconds> bodyWait(const nlohmann::json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return std::nullopt;
  const double seconds = it->get<double>();
  if (!(seconds >= 0)) return std::nullopt;  // also NaN
  // Compared as a double before rounding, because a huge value would not fit the integer that
  // llround returns. Fractions are kept to the millisecond: 1.5 gives 1500 ms.
  if (seconds * 1000 >= static_cast<double>(kMaxWaitMs)) return milliseconds(kMaxWaitMs);
  return milliseconds(std::llround(seconds * 1000));
}

// An empty string counts as absent, so a set code or error always holds text. isGatewayFailure
// relies on this: a 503 with an empty code is still a gateway failure.
std::optional<QString> nonEmptyString(const nlohmann::json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return QString::fromStdString(text);
}

std::optional<qint64> positiveWhole(const nlohmann::json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end()) return std::nullopt;
  // Must come before the is_number_integer test, which is also true for unsigned values. The
  // parser stores non-negative whole numbers as unsigned, and those above the qint64 range are
  // refused rather than wrapped.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value == 0 || value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
      return std::nullopt;
    }
    return static_cast<qint64>(value);
  }
  if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    return value > 0 ? std::optional<qint64>(value) : std::nullopt;
  }
  // A whole number written as a float is accepted: 5.0 gives 5, while 5.5 gives nothing.
  if (it->is_number_float()) {
    const double value = it->get<double>();
    // Below 2^63, so the conversion cannot overflow.
    if (!(value > 0) || value >= 9.2e18 || std::floor(value) != value) return std::nullopt;
    return static_cast<qint64>(value);
  }
  return std::nullopt;
}

}  // namespace

// At least one underscore between letters or digits is required, so "NOT_FOUND" passes but
// "Unauthorized" or a sentence does not. This lets candidateCodes tell codes from prose.
bool isMachineCode(const QString& text) {
  static const QRegularExpression kCode(QStringLiteral("^[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)+$"));
  return kCode.match(text).hasMatch();
}

QDateTime ApiError::parseHttpDate(const QString& text, const QDateTime& now) {
  static const QString kDay = QStringLiteral("(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)");
  static const QString kMonth = QStringLiteral("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)");
  static const QString kTime = QStringLiteral("(\\d{2}):(\\d{2}):(\\d{2})");
  // Sun, 06 Nov 1994 08:49:37 GMT
  static const QRegularExpression kImf(QStringLiteral("^%1, (\\d{2}) %2 (\\d{4}) %3 GMT$").arg(kDay, kMonth, kTime));
  // Sunday, 06-Nov-94 08:49:37 GMT
  static const QRegularExpression kRfc850(
      QStringLiteral("^(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), "
                     "(\\d{2})-%1-(\\d{2}) %2 GMT$")
          .arg(kMonth, kTime));
  // Sun Nov  6 08:49:37 1994
  static const QRegularExpression kAsctime(
      QStringLiteral("^%1 %2 (?: (\\d)|(\\d{2})) %3 (\\d{4})$").arg(kDay, kMonth, kTime));

  // The group numbers below follow the patterns, where the month is itself a capturing group and
  // the weekday is not. The weekday must be a valid name but is not compared with the date.
  auto number = [](const QRegularExpressionMatch& m, int group) { return m.captured(group).toInt(); };
  if (const auto m = kImf.match(text); m.hasMatch()) {
    return utcInstant(number(m, 3), monthOf(m.captured(2)), number(m, 1), number(m, 4), number(m, 5), number(m, 6));
  }
  if (const auto m = kRfc850.match(text); m.hasMatch()) {
    // A two-digit year more than 50 years ahead means the previous century.
    const int current = now.toUTC().date().year();
    // With the current year 2024, "94" first becomes 2094, which is past 2074, so it ends as 1994;
    // "70" becomes 2070 and stays.
    int year = current / 100 * 100 + number(m, 3);
    if (year > current + 50) year -= 100;
    return utcInstant(year, monthOf(m.captured(2)), number(m, 1), number(m, 4), number(m, 5), number(m, 6));
  }
  if (const auto m = kAsctime.match(text); m.hasMatch()) {
    // This form pads a one-digit day with a space, so "Nov  6" fills group 2 and "Nov 16" fills
    // group 3; the other group is empty.
    const int day = m.captured(2).isEmpty() ? number(m, 3) : number(m, 2);
    return utcInstant(number(m, 7), monthOf(m.captured(1)), day, number(m, 4), number(m, 5), number(m, 6));
  }
  return {};
}

std::optional<milliseconds> ApiError::retryAfterFrom(const HttpHeaderMap& headers, const QDateTime& now) {
  static const QRegularExpression kLetter(QStringLiteral("[A-Za-z]"));
  // The first header that gives a usable wait decides. An empty, negative or unreadable value
  // moves on to the next header instead of ending the search.
  for (const char* name : {"retry-after", "x-retry-after"}) {
    const auto it = headers.constFind(QLatin1String(name));
    if (it == headers.constEnd() || it->isEmpty()) continue;
    const QString value = it->first().trimmed();
    if (value.isEmpty()) continue;
    if (const auto seconds = parseWholeNumber(value)) {
      if (const auto wait = secondsToWait(*seconds)) return wait;
      continue;
    }
    // Every date form contains letters, so text without any, such as "1.5", is skipped without
    // trying the patterns.
    if (!value.contains(kLetter)) continue;
    const QDateTime instant = parseHttpDate(value, now);
    if (!instant.isValid()) continue;
    // A date already past gives a wait of zero, not a negative one, and a distant one is cut to an
    // hour. A date 30 seconds ahead gives 30000 ms.
    return milliseconds(std::clamp<qint64>(now.msecsTo(instant), 0, kMaxWaitMs));
  }
  return std::nullopt;
}

ApiError ApiError::fromResponse(const nlohmann::json& body, const HttpHeaderMap& headers, std::optional<int> status,
                                const QDateTime& now) {
  ApiError result;
  result.status = status;
  result.retryAfter = retryAfterFrom(headers, now);
  // Status and header wait are already set, so they survive a body that is text or null.
  if (!body.is_object()) return result;

  if (const auto it = body.find("message"); it != body.end()) {
    if (it->is_string()) {
      result.messages.append(QString::fromStdString(it->get<std::string>()));
    } else if (it->is_array()) {
      // Items that are not strings are skipped, and the rest keep their order.
      for (const auto& item : *it) {
        if (item.is_string()) result.messages.append(QString::fromStdString(item.get<std::string>()));
      }
    }
  }
  result.error = nonEmptyString(body, "error");
  result.code = nonEmptyString(body, "code");
  result.limit = positiveWhole(body, "limit");
  // The body is asked only when the headers gave no wait, and both keys are read as seconds. A
  // header wait of zero counts as given, so the body cannot replace it.
  if (!result.retryAfter) result.retryAfter = bodyWait(body, "retryAfterSeconds");
  if (!result.retryAfter) result.retryAfter = bodyWait(body, "retryAfter");
  return result;
}

ApiError ApiError::fromHttpFailure(const HttpFailure& failure, const QDateTime& now) {
  if (failure.answer) {
    static const nlohmann::json kNoBody;
    const auto& answer = *failure.answer;
    return fromResponse(answer.body ? *answer.body : kNoBody, answer.headers, answer.status, now);
  }
  // The status stays empty, which is how callers recognise that no answer arrived.
  ApiError result;
  result.cancelled = failure.cancelled;
  return result;
}

// The code field is taken as it is, while messages and the error must look like machine codes.
// Duplicates stay: a code "PIN_LIMIT" with a message "pin_limit" gives the same entry twice.
QStringList ApiError::candidateCodes() const {
  QStringList codes;
  if (code) codes.append(code->toUpper());
  for (const QString& message : messages) {
    const QString trimmed = message.trimmed();
    if (isMachineCode(trimmed)) codes.append(trimmed.toUpper());
  }
  if (error && isMachineCode(*error)) codes.append(error->toUpper());
  return codes;
}

bool ApiError::isGatewayFailure() const {
  // A code in the body means the backend itself answered, so a 503 that carries one is an ordinary
  // error.
  return status && (*status == 502 || *status == 503 || *status == 504) && !code;
}

// Compares whole texts without regard to case. Unlike candidateCodes it does not ask for the
// machine-code form, so an error of "Forbidden" matches "forbidden".
bool ApiError::hasCode(const QString& name) const {
  const QString wanted = name.toUpper();
  if (code && code->toUpper() == wanted) return true;
  if (error && error->toUpper() == wanted) return true;
  for (const QString& message : messages) {
    if (message.trimmed().toUpper() == wanted) return true;
  }
  return false;
}

// Looks for the text anywhere in the code or a message, ignoring case; the error field is not
// searched. An empty text matches as soon as there is a code or a message.
bool ApiError::mentions(const QString& text) const {
  const QString needle = text.toLower();
  if (code && code->toLower().contains(needle)) return true;
  for (const QString& message : messages) {
    if (message.toLower().contains(needle)) return true;
  }
  return false;
}

QString ApiError::toString() const {
  QString text = QStringLiteral("ApiError(status: ") + (status ? QString::number(*status) : QStringLiteral("none"));
  if (code) text += QStringLiteral(", code: ") + *code;
  if (cancelled) text += QStringLiteral(", cancelled");
  return text + QLatin1Char(')');
}

std::size_t ApiError::hash() const {
  std::size_t seed = ::qHash(status.value_or(-1));
  // Covers the same fields as the defaulted equality, so equal errors hash alike. The has_value
  // flags tell an absent text from an empty one, and -1 stands for an absent wait or limit because
  // parsed ones are never negative.
  seed = qHashMulti(seed, messages, error.value_or(QString()), error.has_value(), code.value_or(QString()),
                    code.has_value(), retryAfter ? retryAfter->count() : -1, limit.value_or(-1), cancelled);
  return seed;
}

}  // namespace talvio
