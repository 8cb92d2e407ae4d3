#pragma once

#include "core/utils/reactive/stream.h"
#include "core/utils/reactive/stream_controller.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace talvio {

// A session the backend ended: the token it was using and the backend's code.
struct SessionRevocation {
  QString token;
  std::optional<QString> reason{};

  // The reason, in upper case, is "SESSION_INACTIVE".
  bool inactive() const;
  // "SessionRevocation(SESSION_INACTIVE)": never the token.
  QString toString() const;
  std::size_t hash() const;
  bool operator==(const SessionRevocation&) const = default;
};

// Where the API client and the realtime manager report ended sessions and
// forced password changes; the session layer listens.
class SessionRevocations {
 public:
  void report(const QString& token, std::optional<QString> reason = std::nullopt);
  void reportPasswordChangeRequired(const QString& token);

  Stream<SessionRevocation> revoked() const { return revoked_.stream(); }
  // Tokens whose user must change the password.
  Stream<QString> passwordChangeRequired() const { return passwordChangeRequired_.stream(); }

  // Ends both streams; later reports are dropped.
  void dispose();

 private:
  StreamController<SessionRevocation> revoked_;
  StreamController<QString> passwordChangeRequired_;
};

// Where the API client reports chats the backend no longer knows.
class ChatsGone {
 public:
  void report(const QString& chatId) { reported_.add(chatId); }
  Stream<QString> reported() const { return reported_.stream(); }
  void close() { reported_.close(); }

 private:
  StreamController<QString> reported_;
};

// The chat id of a chat's endpoint path ("/api/v1/mobile/chats/c%2F1/messages"
// gives "c/1"); nothing for other paths and for the chat collections
// ("private", "groups").
std::optional<QString> chatOfApiPath(const QString& path);

}  // namespace talvio

template <>
struct std::hash<talvio::SessionRevocation> {
  std::size_t operator()(const talvio::SessionRevocation& r) const noexcept { return r.hash(); }
};
