/*
 * Derives the rights from the chat's kind and, in a group, from myRole; onlyAdminsCanPin matters
 * only to those who are neither owner nor admin.
 */
#include "features/chats/domain/chat_message_rights.h"

namespace talvio {

ChatMessageRights chatMessageRights(const std::optional<Chat>& chat) {
  if (!chat) return {};
  const auto* group = chat->kind.as<GroupChatKind>();
  if (!group) return {.mayPin = true, .mayUnpinAll = true, .mayDeleteAny = false};
  const bool leads = group->myRole == GroupRole::owner || group->myRole == GroupRole::admin;
  return {.mayPin = leads || !group->onlyAdminsCanPin, .mayUnpinAll = leads, .mayDeleteAny = leads};
}

}  // namespace talvio
