#pragma once

#include "core/di/di.h"
#include "features/chats/domain/chat_repository.h"
#include "features/groups/domain/group_member.h"
#include "features/groups/domain/group_repository.h"
#include "features/groups/domain/group_rules.h"

#include <memory>
#include <optional>

namespace talvio {

// The one door through which group screens change a group. Results pass
// through unchanged: callers turn them into messages.
class GroupActions {
 public:
  GroupActions(std::shared_ptr<GroupRepository> groups, std::shared_ptr<ChatRepository> chats)
      : groups_(std::move(groups)), chats_(std::move(chats)) {}

  QCoro::Task<Result<void>> act(QString chatId, QString userId, MemberAction action);
  QCoro::Task<Result<Chat>> directChatWith(QString userId);
  QCoro::Task<Result<void>> leave(QString chatId);
  QCoro::Task<Result<void>> rename(QString chatId, QString title);
  QCoro::Task<Result<void>> setGroupSettings(QString chatId, std::optional<bool> onlyAdminsCanAddMembers,
                                             std::optional<bool> onlyAdminsCanPin);

 private:
  std::shared_ptr<GroupRepository> groups_;
  std::shared_ptr<ChatRepository> chats_;
};

extern const Provider<std::shared_ptr<GroupActions>> groupActionsProvider;

// The first view of that user, or none.
std::optional<GroupMemberView> memberIn(const QList<GroupMemberView>& views, const QString& userId);
// Who takes over when the signed-in person leaves; none while their id is unknown.
std::optional<Succession> leaveSuccession(const QList<GroupMemberView>& views, const std::optional<QString>& myId);
// Whether the signed-in person may add members: only for a loaded group.
bool mayAddMembersTo(const std::optional<Chat>& chat);

}  // namespace talvio
