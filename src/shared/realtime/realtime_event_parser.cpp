/*
 * Turns a named JSON payload into a typed RealtimeEvent. A table built once maps each known wire
 * name to a reader; parseRealtimeEvent looks the name up, wraps the payload in a Fields view and
 * runs the reader. The Fields accessors enforce the field rules and throw Malformed with the path
 * of the failing field, so readers need no error handling of their own. The parser catches what a
 * reader throws, logs it and drops the event, which keeps one bad payload from reaching consumers
 * half filled.
 */
#include "shared/realtime/realtime_event_parser.h"

#include "core/utils/json/iso_time.h"
#include "core/utils/json/strict_json.h"
#include "core/diagnostics/developer_log.h"
#include "core/network/loose_json.h"

#include <limits>

namespace talvio {

namespace {

constexpr qsizetype kShortNameLength = 64;

// Bounds what an unknown name can add to a log line: 64 characters pass unchanged, while a name of
// 70 becomes its first 64 plus an ellipsis, 65 in all.
QString shortName(const QString& name) {
  if (name.size() <= kShortNameLength) return name;
  return name.left(kShortNameLength) + QChar(0x2026);
}

// T is named explicitly at each call because it cannot be deduced from a lambda. The wrapper
// converts the struct to RealtimeEvent, so readers of different types fit one map. Since emplace
// keeps an existing entry, a second reader for the same wire name would be ignored.
template <typename T>
void add(std::map<QString, RealtimeEventReader>& readers, std::function<T(const Fields&)> read) {
  readers.emplace(QString::fromLatin1(T::wireName),
                  [read = std::move(read)](const Fields& f) { return RealtimeEvent(read(f)); });
}

// A record whose id the events rely on must carry one.
void requireId(const Fields& f, const QString& id, const QString& path) {
  // Stricter than Fields::id: an id of blanks only, such as "  ", fails here but passes there.
  if (id.trimmed().isEmpty()) f.fail(path);
}

std::map<QString, RealtimeEventReader> buildReaders() {
  std::map<QString, RealtimeEventReader> readers;
  add<MessageNewEvent>(readers, [](const Fields& f) { return MessageNewEvent{f.message()}; });
  add<MessageUpdatedEvent>(readers, [](const Fields& f) { return MessageUpdatedEvent{f.message()}; });
  add<ChatUpdatedEvent>(readers, [](const Fields& f) {
    auto chat = f.dto<ChatDetailDto>("chat");
    // The DTO has already been read by now, so the nested path is spelled out by hand to match the
    // "<key>.<inner>" form that dto() reports.
    requireId(f, chat.id, QStringLiteral("chat.id"));
    return ChatUpdatedEvent{std::move(chat)};
  });
  add<ChatAddedEvent>(readers, [](const Fields& f) {
    auto chat = f.dto<ChatDetailDto>("chat");
    requireId(f, chat.id, QStringLiteral("chat.id"));
    return ChatAddedEvent{std::move(chat)};
  });
  add<ChatSettingsEvent>(readers, [](const Fields& f) {
    ChatSettingsEvent e;
    e.chatId = f.id("chatId");
    e.settings = f.dto<ChatSettingsDto>("settings");
    return e;
  });
  add<StickersChangedEvent>(readers, [](const Fields& f) {
    const auto scope = stickerScopeFromWord(f.id("scope"));
    // fail() never returns, so the dereference below is reached only with a known scope.
    if (!scope) f.fail(QStringLiteral("scope"));
    return StickersChangedEvent{*scope};
  });
  for (const char* name : {"call.incoming", "call.accepted", "call.declined", "call.ended"}) {
    const QString wireName = QString::fromLatin1(name);
    // The name is captured by value because the reader outlives the loop, and the event needs it
    // to say which of the four calls it is.
    readers.emplace(wireName, [wireName](const Fields& f) {
      return RealtimeEvent(CallRealtimeEvent{wireName, f.call()});
    });
  }
  add<MessageDeletedEvent>(readers, [](const Fields& f) {
    MessageDeletedEvent e;
    e.chatId = f.id("chatId");
    e.messageId = f.id("messageId");
    e.seq = f.optionalInt("seq");
    return e;
  });
  add<MessageReactionsEvent>(readers, [](const Fields& f) {
    MessageReactionsEvent e;
    e.chatId = f.id("chatId");
    e.messageId = f.id("messageId");
    // Each element gets its own view with a prefix, so a bad emoji in the third entry is reported
    // as "reactions[2].emoji". One bad element rejects the whole event.
    e.reactions = f.objects<RealtimeReactionCount>("reactions", [](const Fields& r) {
      RealtimeReactionCount count;
      count.emoji = r.id("emoji");
      count.count = r.count("count");
      return count;
    });
    e.userId = f.id("userId");
    e.emoji = f.optionalString("emoji");
    e.updatedAt = f.optionalTime("updatedAt");
    return e;
  });
  add<ChatReadEvent>(readers, [](const Fields& f) {
    ChatReadEvent e;
    e.chatId = f.id("chatId");
    e.userId = f.id("userId");
    e.seq = f.count("seq");
    e.unreadCount = f.optionalInt("unreadCount");
    return e;
  });
  add<ChatRemovedEvent>(readers, [](const Fields& f) { return ChatRemovedEvent{f.id("chatId")}; });
  add<ChatPinsEvent>(readers, [](const Fields& f) {
    ChatPinsEvent e;
    e.chatId = f.id("chatId");
    e.pins = f.objects<RealtimePin>("pins", [](const Fields& p) {
      RealtimePin pin;
      pin.messageId = p.id("messageId");
      // Read by hand rather than with optionalString, which would keep an empty string as a value;
      // here empty means none, while a non-string still fails.
      const auto& by = p.raw().find("pinnedById");
      if (by != p.raw().end() && !by->is_null()) {
        if (!by->is_string()) p.fail(QStringLiteral("pinnedById"));
        if (!by->get_ref<const std::string&>().empty()) {
          pin.pinnedById = QString::fromStdString(by->get<std::string>());
        }
      }
      pin.pinnedAt = p.optionalTime("pinnedAt");
      return pin;
    });
    e.pinsUpdatedAt = f.optionalTime("pinsUpdatedAt");
    return e;
  });
  add<TypingEvent>(readers, [](const Fields& f) {
    TypingEvent e;
    e.chatId = f.id("chatId");
    e.userId = f.id("userId");
    e.isTyping = f.boolean("isTyping");
    return e;
  });
  add<PresenceEvent>(readers, [](const Fields& f) {
    PresenceEvent e;
    e.userId = f.id("userId");
    e.isOnline = f.boolean("isOnline");
    e.lastSeenAt = f.optionalTime("lastSeenAt");
    return e;
  });
  // Copies the payload, because the view only refers to the caller's object and the event may
  // outlive it.
  add<PolicyUpdatedEvent>(
      readers, [](const Fields& f) { return PolicyUpdatedEvent{std::make_shared<const nlohmann::json>(f.raw())}; });
  return readers;
}

}  // namespace

// Folds an absent key and an explicit null into one case, so accessors need a single null check.
// The shared null is static, which keeps the returned reference valid after the call.
const Json& Fields::at(const char* key) const {
  static const Json null;
  const Json* value = memberOf(object_, key);
  return value ? *value : null;
}

QString Fields::id(const char* key) const {
  const auto& v = at(key);
  if (!v.is_string() || v.get_ref<const std::string&>().empty()) fail(QString::fromLatin1(key));
  return QString::fromStdString(v.get<std::string>());
}

bool Fields::boolean(const char* key) const {
  const auto& v = at(key);
  if (!v.is_boolean()) fail(QString::fromLatin1(key));
  return v.get<bool>();
}

// Adds only presence to optionalInt, which has already refused negative, fractional and oversized
// values.
qint64 Fields::count(const char* key) const {
  const auto value = optionalInt(key);
  if (!value) fail(QString::fromLatin1(key));
  return *value;
}

std::optional<qint64> Fields::optionalInt(const char* key) const {
  const auto& v = at(key);
  if (v.is_null()) return std::nullopt;
  // Unsigned values are checked before the cast because they can exceed qint64:
  // 9223372036854775807 passes, while 9223372036854775808 fails instead of wrapping to a negative
  // number.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())) fail(QString::fromLatin1(key));
    return qint64(v.get<std::uint64_t>());
  }
  // The JSON type decides, not the value: 3.0 is stored as a float and fails, as does -1.
  if (!v.is_number_integer() || v.get<std::int64_t>() < 0) fail(QString::fromLatin1(key));
  return v.get<std::int64_t>();
}

std::optional<QString> Fields::optionalString(const char* key) const {
  const auto& v = at(key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) fail(QString::fromLatin1(key));
  return QString::fromStdString(v.get<std::string>());
}

std::optional<QDateTime> Fields::optionalTime(const char* key) const {
  const auto text = optionalString(key);
  if (!text) return std::nullopt;
  // Blanks around the text are tolerated, but text that does not parse makes the event malformed
  // rather than giving none.
  const auto time = parseIsoInstant(text->trimmed());
  if (!time) fail(QString::fromLatin1(key));
  return time->toUTC();
}

const Json& Fields::object(const char* key) const {
  const auto& v = at(key);
  if (!v.is_object()) fail(QString::fromLatin1(key));
  return v;
}

// The chat id is optional in the DTO, so its presence is enforced here; a missing one becomes an
// empty string and fails the same check as a blank one.
MessageResponseDto Fields::message() const {
  auto message = dto<MessageResponseDto>("message");
  requireId(*this, message.chatId.value_or(QString()), QStringLiteral("message.chatId"));
  requireId(*this, message.id, QStringLiteral("message.id"));
  return message;
}

CallDto Fields::call() const {
  const auto& value = object("call");
  try {
    return CallDto::fromJson(value);
  } catch (const JsonFormatError& error) {
    // Rethrown as Malformed so that the log names the field: an error text of "id" becomes
    // "call.id".
    throw Malformed(path(QStringLiteral("call.") + QString::fromUtf8(error.what())));
  }
}

// The local static is built on the first call, with initialization that is safe across threads,
// and is only read afterwards.
const std::map<QString, RealtimeEventReader>& realtimeEventReaders() {
  static const auto readers = buildReaders();
  return readers;
}

std::optional<RealtimeEvent> parseRealtimeEvent(const QString& name, const Json& payload,
                                                const RealtimeLogFunction& log) {
  const auto& readers = realtimeEventReaders();
  const auto reader = readers.find(name);
  // An unknown name is not an error: the caller gets an event with the full name, and only the log
  // shortens it. None is kept for dropped payloads.
  if (reader == readers.end()) {
    log(QStringLiteral("unknown event \"%1\"").arg(shortName(name)), LogLevel::info);
    return RealtimeEvent(UnknownRealtimeEvent{name});
  }
  try {
    // Thrown inside the try so that a payload that is not an object is logged and dropped like a
    // bad field, under the path "payload".
    if (!payload.is_object()) throw Malformed(QStringLiteral("payload"));
    return reader->second(Fields(payload));
  } catch (const Malformed& malformed) {
    log(QStringLiteral("dropped a malformed \"%1\" event (field \"%2\")").arg(name, malformed.path()),
        LogLevel::warning);
  } catch (...) {
    // Catches whatever else a reader may throw. Only the type of the exception is logged, since
    // its message could quote payload content.
    log(QStringLiteral("dropped a malformed \"%1\" event (%2)").arg(name, errorTypeName(std::current_exception())),
        LogLevel::warning);
  }
  return std::nullopt;
}

}  // namespace talvio
