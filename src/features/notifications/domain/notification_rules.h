#pragma once

#include "features/notifications/domain/notification_settings.h"
#include "features/notifications/domain/push_payload.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace talvio {

class AppLocalizations;

struct PushShown {
  bool sender = false;
  bool preview = false;
  bool sound = false;
  bool mention = false;
  bool operator==(const PushShown&) const = default;
};

enum class PushSkipReason { noSession, notificationsOff, paused, chatOnScreen, muted };

struct PushSkipped {
  PushSkipReason reason = PushSkipReason::noSession;
  bool operator==(const PushSkipped&) const = default;
};

using PushDecision = std::variant<PushShown, PushSkipped>;
QString toString(const PushDecision& decision);

// The facts of the moment a push is decided in.
struct PushMoment {
  bool muted = false;
  bool chatOnScreen = false;
  bool hasSession = false;
  bool paused = false;
  // True also while the policy is not known.
  bool previewsHiddenByPolicy = true;
};

PushDecision decidePush(const PushMoment& moment, const PushNewMessage& push, const NotificationSettings& settings);
PushDecision decideReaction(const PushMoment& moment, const PushReaction& push, const NotificationSettings& settings);

// The path is the chat's own ("/chats/<encoded id>") or lies below it.
bool isChatPath(const QString& path, const QString& chatId);

// One notification for one chat.
struct ChatNotification {
  QString chatId;
  QString title;
  QString body;
  QStringList lines;
  int count = 1;
  std::optional<QString> summary;
  bool mention = false;
  bool sound = false;
  bool previewShown = false;
  QDateTime when;
  bool operator==(const ChatNotification&) const = default;
  // No texts: the chat id, count and flags only.
  QString toString() const;
};

// The lines and counts announced per chat since each chat was last cleared.
class ChatNotificationStack {
 public:
  static constexpr int maxLines = 5;
  std::pair<int, QStringList> add(const QString& chatId, const QString& line);
  void clear(const QString& chatId);
  void clearAll();
  int count(const QString& chatId) const { return counts_.value(chatId); }

 private:
  QHash<QString, QStringList> lines_;
  QHash<QString, int> counts_;
};

ChatNotification chatNotificationFor(const std::optional<QString>& chatTitle, const PushShown& decision,
                                     const AppLocalizations& texts, const PushNewMessage& push,
                                     const std::optional<QString>& senderName, ChatNotificationStack& stack);
ChatNotification reactionNotificationFor(const std::optional<QString>& chatTitle, const PushShown& decision,
                                         const AppLocalizations& texts, const PushReaction& push,
                                         const std::optional<QString>& reactorName);

enum class NotificationAction { open, reply, markRead };

struct NotificationResponse {
  QString chatId;
  NotificationAction action = NotificationAction::open;
  bool operator==(const NotificationResponse&) const = default;
  QString toString() const;
};

// FNV-1a over the chat id's UTF-8 bytes, masked to 31 bits.
quint32 notificationIdFor(const QString& chatId);
// {"chatId": …} or {"chatId": …, "action": …}, compact.
QString payloadFor(const QString& chatId, std::optional<NotificationAction> action = std::nullopt);

// The response a notification's payload (or else its action id) stands for.
// Strict: at most maxPayloadBytes of JSON holding an object whose "chatId" is
// non-empty text of at most maxChatIdLength characters and whose "action",
// when present, is text. Anything else gives none.
inline constexpr int maxPayloadBytes = 2048;
inline constexpr int maxChatIdLength = 200;
std::optional<NotificationResponse> responseOf(const QString& payload, const QString& actionId);

}  // namespace talvio
