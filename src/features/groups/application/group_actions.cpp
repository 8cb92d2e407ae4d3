/*
 * Carries the group screens' changes to the group and chat repositories and answers small
 * questions about loaded members and chats. Each GroupActions method awaits a single repository
 * call and returns its result as it came. The free functions further down work only on the values
 * passed in.
 */
#include "features/groups/application/group_actions.h"

#include "features/chats/application/chat_providers.h"
#include "features/groups/application/group_providers.h"

namespace talvio {

QCoro::Task<Result<void>> GroupActions::act(QString chatId, QString userId, MemberAction action) {
  // The copied pointer lives in the coroutine frame, so the repository stays alive while the call
  // is awaited even if this object is gone by then. The other methods do the same.
  auto groups = groups_;
  if (action == MemberAction::remove) {
    auto removing = groups->removeMember(std::move(chatId), std::move(userId));
    auto result = co_await std::move(removing);
    co_return result;
  }
  // Removal has returned above, so what is left is a role change: makeAdmin sets admin,
  // removeAdmin sets member.
  const GroupRole role = action == MemberAction::makeAdmin ? GroupRole::admin : GroupRole::member;
  auto changing = groups->setRole(std::move(chatId), std::move(userId), role);
  auto result = co_await std::move(changing);
  co_return result;
}

QCoro::Task<Result<Chat>> GroupActions::directChatWith(QString userId) {
  auto chats = chats_;
  auto opening = chats->getOrCreateDirectChat(std::move(userId));
  auto result = co_await std::move(opening);
  co_return result;
}

QCoro::Task<Result<void>> GroupActions::leave(QString chatId) {
  auto groups = groups_;
  auto leaving = groups->leave(std::move(chatId));
  auto result = co_await std::move(leaving);
  co_return result;
}

QCoro::Task<Result<void>> GroupActions::rename(QString chatId, QString title) {
  auto groups = groups_;
  // Spaces at both ends are dropped here, so callers may pass the text as typed: "  Team " is sent
  // as "Team".
  auto renaming = groups->rename(std::move(chatId), title.trimmed());
  auto result = co_await std::move(renaming);
  co_return result;
}

QCoro::Task<Result<void>> GroupActions::setGroupSettings(QString chatId, std::optional<bool> onlyAdminsCanAddMembers,
                                                         std::optional<bool> onlyAdminsCanPin) {
  auto groups = groups_;
  // An empty optional is passed on as it is, not turned into false.
  auto setting = groups->setGroupSettings(std::move(chatId), onlyAdminsCanAddMembers, onlyAdminsCanPin);
  auto result = co_await std::move(setting);
  co_return result;
}

const Provider<std::shared_ptr<GroupActions>> groupActionsProvider{
    QStringLiteral("groupActionsProvider"), [](Ref& ref) {
      return std::make_shared<GroupActions>(ref.watch(groupRepositoryProvider), ref.watch(chatRepositoryProvider));
    }};

std::optional<GroupMemberView> memberIn(const QList<GroupMemberView>& views, const QString& userId) {
  for (const GroupMemberView& view : views) {
    if (view.member.userId == userId) return view;
  }
  return std::nullopt;
}

std::optional<Succession> leaveSuccession(const QList<GroupMemberView>& views, const std::optional<QString>& myId) {
  if (!myId) return std::nullopt;
  QList<GroupMember> members;
  members.reserve(views.size());
  // The succession rule works on bare members, so they are taken out of the views in the same
  // order.
  for (const GroupMemberView& view : views) members.append(view.member);
  return successionOnLeave(members, *myId);
}

bool mayAddMembersTo(const std::optional<Chat>& chat) {
  if (!chat) return false;
  // Null for a chat of another kind, which therefore never accepts members.
  const auto* group = chat->kind.as<GroupChatKind>();
  if (!group) return false;
  return canAddMembers(group->myRole, group->onlyAdminsCanAddMembers);
}

}  // namespace talvio
