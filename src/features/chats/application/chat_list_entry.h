#pragma once

#include "features/chats/domain/chat.h"
#include "features/messages/domain/message_content.h"
#include "features/messages/domain/message_status.h"
#include "features/people/domain/person_ref.h"
#include "features/people/domain/presence.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>
#include <optional>

namespace talvio {

// One row of the chat list, as drawn.
struct ChatListEntry {
  QString id;
  // The peer's name, or the group's title.
  QString title;
  bool isGroup = false;
  // Direct chats only: the peer is online and not blocked.
  bool peerOnline = false;
  std::optional<QDateTime> lastAt;
  std::optional<MessageContent> lastContent;
  std::optional<PersonRef> lastSender;
  bool sentByMe = false;
  // The status of my own last message; none when the last is not mine.
  std::optional<MessageStatus> myStatus;
  qint64 unreadCount = 0;
  bool isPinned = false;
  bool isMuted = false;

  static ChatListEntry fromChat(const Chat& chat, const QSet<QString>& blockedIds, const std::optional<QString>& myId,
                                const QDateTime& now, const QHash<QString, Presence>& presence);

  bool operator==(const ChatListEntry& other) const;
  std::size_t hash() const;
  QString toString() const { return QStringLiteral("ChatListEntry(%1)").arg(id); }
};

// The title a chat is listed and searched by.
QString chatTitleOf(const Chat& chat);

}  // namespace talvio
