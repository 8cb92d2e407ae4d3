/*
 * Turns the chat records received from the backend into Chat, MessagePreview and Person values,
 * and a mute end into the settings body for the backend. A list item refreshes a chat that may
 * already be known, so the previous value fills in what the item lacks, while a detail replaces
 * just the kind of a cached chat. Both conversions give none when no usable kind can be built. The
 * functions share no state, and the times they convert come out in UTC.
 */
#include "features/chats/data/chat_mappers.h"

#include "features/messages/data/message_mappers.h"

namespace talvio {

namespace {

constexpr int kForeverYear = 9999;

// The year is taken in UTC, so an offset can decide the result: 9999-01-01T01:00+02:00 is
// 9998-12-31T23:00Z and still counts as an ordinary end.
bool isForever(const QDateTime& time) { return time.toUTC().date().year() >= kForeverYear; }

std::optional<QString> photoUrlOf(const std::optional<ChatListPhotoDto>& photo) {
  if (!photo) return std::nullopt;
  return photo->url;
}

// An empty optional compares unequal to read, so a missing status becomes sent.
MessageStatus statusFromDto(const std::optional<MessageStatusDto>& status) {
  return status == MessageStatusDto::read ? MessageStatus::read : MessageStatus::sent;
}

}  // namespace

QDateTime chatEpoch() { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }

GroupRole groupRoleFromDto(const std::optional<ChatRoleDto>& role) {
  if (!role) return GroupRole::member;
  switch (*role) {
    case ChatRoleDto::owner:
      return GroupRole::owner;
    case ChatRoleDto::admin:
      return GroupRole::admin;
    case ChatRoleDto::member:
    case ChatRoleDto::unknown:
      break;
  }
  return GroupRole::member;
}

std::optional<Chat> chatFromListItem(const ChatListItemDto& item, const std::optional<Chat>& previous) {
  std::optional<ChatKind> kind;
  switch (item.type) {
    case ChatTypeDto::unknown:
      return std::nullopt;
    case ChatTypeDto::group: {
      GroupChatKind group;
      // Starts from the known group because an item sets just the title, role and photo. Without
      // this copy each list would reset the member count and the admin-only settings that a detail
      // had supplied.
      if (previous) {
        if (const auto* old = previous->kind.as<GroupChatKind>()) group = *old;
      }
      group.title = item.title.value_or(QString());
      group.myRole = groupRoleFromDto(item.role);
      group.photoUrl = photoUrlOf(item.photo);
      kind = group;
      break;
    }
    case ChatTypeDto::privateChat: {
      if (!item.peer) return std::nullopt;
      DirectChatKind direct;
      direct.peerId = item.peer->id;
      direct.peerName = item.peer->name;
      // The peer's own avatar comes first; the chat's photo fills in when there is none.
      direct.peerAvatarUrl = item.peer->avatar ? item.peer->avatar : photoUrlOf(item.photo);
      kind = direct;
      break;
    }
  }

  std::optional<ChatListLastMessageDto> last = item.lastMessage;
  // A deleted last message counts as no message: the preview stays unset and the time below falls
  // back to the previous one, or to the epoch for a new chat.
  if (last && last->deleted) last.reset();

  Chat chat;
  chat.id = item.id;
  chat.kind = *kind;
  if (last && last->createdAt) {
    chat.updatedAt = last->createdAt->toUTC();
  } else {
    chat.updatedAt = previous ? previous->updatedAt : chatEpoch();
  }
  if (last) chat.lastMessage = previewFromDto(*last);
  // Counts never go below zero: -2 becomes 0, 5 stays 5.
  chat.unreadCount = std::max<qint64>(0, item.unreadCount);
  chat.mentionCount = std::max<qint64>(0, item.unreadMentionCount);
  chat.isPinned = item.pinned;
  chat.mutedUntil = mutedUntilFromDto(item.muted, item.mutedUntil);
  return chat;
}

std::optional<Chat> chatFromDetail(const ChatDetailDto& detail, const std::optional<Chat>& cached,
                                   const std::optional<QString>& peerId) {
  std::optional<ChatKind> kind;
  switch (detail.type) {
    case ChatTypeDto::unknown:
      return std::nullopt;
    case ChatTypeDto::group: {
      GroupChatKind group;
      group.title = detail.title.value_or(QString());
      group.memberCount = detail.membersCount;
      group.myRole = groupRoleFromDto(detail.myRole);
      if (detail.photo) group.photoUrl = detail.photo->url;
      group.onlyAdminsCanAddMembers = detail.onlyAdminsCanAddMembers;
      group.onlyAdminsCanPin = detail.onlyAdminsCanPin;
      kind = group;
      break;
    }
    case ChatTypeDto::privateChat: {
      // A direct kind that is already cached is kept as it is, and the members are not looked at.
      if (cached && cached->kind.is<DirectChatKind>()) {
        kind = cached->kind;
        break;
      }
      const ChatMemberDto* peer = nullptr;
      if (peerId) {
        for (const auto& member : detail.members) {
          if (member.id == *peerId) {
            peer = &member;
            break;
          }
        }
      }
      // Without a peerId, or with one that matches nobody, the first member is taken, whoever that
      // is. Callers that know the other person should pass the id.
      if (!peer && !detail.members.isEmpty()) peer = &detail.members.front();
      if (!peer) return std::nullopt;
      kind = DirectChatKind{peer->id, peer->name, peer->avatar};
      break;
    }
  }

  Chat chat;
  if (cached) {
    // Carries over the time, counters, pin, mute and last message, which a detail does not set
    // here.
    chat = *cached;
  } else {
    chat.id = detail.id;
    chat.updatedAt = detail.createdAt ? detail.createdAt->toUTC() : chatEpoch();
  }
  chat.kind = *kind;
  return chat;
}

MessagePreview previewFromDto(const ChatListLastMessageDto& last) {
  MessagePreview preview;
  preview.sender = PersonRef{last.senderId.value_or(QString()), last.senderName.value_or(QString())};
  preview.sentAt = last.createdAt ? last.createdAt->toUTC() : chatEpoch();
  preview.status = statusFromDto(last.status);
  preview.content = previewContentOf(last.type, last.text);
  return preview;
}

std::optional<QDateTime> mutedUntilFromDto(bool muted, const std::optional<QDateTime>& mutedUntil) {
  // The flag decides first: an end that comes with muted false is ignored.
  if (!muted || !mutedUntil) return std::nullopt;
  if (isForever(*mutedUntil)) return mutedForever();
  return mutedUntil->toUTC();
}

UpdateChatSettingsDto muteSettingsFor(const QDateTime& until) {
  return UpdateChatSettingsDto::mute(isForever(until), until);
}

QList<Person> peopleFromMembers(const QList<ChatMemberDto>& members) {
  QList<Person> people;
  for (const auto& member : members) {
    if (member.id.isEmpty()) continue;
    // Trimmed before the check, so " Ann " is kept as "Ann" and a name of spaces is skipped.
    // Members that repeat an id are not merged.
    const QString name = member.name.trimmed();
    if (name.isEmpty()) continue;
    Person person;
    person.id = member.id;
    person.name = name;
    person.jobTitle = member.jobTitle ? member.jobTitle->trimmed() : QString();
    person.avatarUrl = member.avatar;
    person.accountStatus = AccountStatus::active;
    people.append(person);
  }
  return people;
}

}  // namespace talvio
