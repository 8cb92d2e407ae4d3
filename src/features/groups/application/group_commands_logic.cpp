/*
 * Decides which entries a member's menu offers and which sentences the group commands show,
 * without touching widgets or repositories. The rights come from memberActionsFor() and the
 * successor from leaveSuccession(); the code here turns their answers into choices and localized
 * text. An empty list or an empty optional tells the caller to show nothing.
 */
#include "features/groups/application/group_commands_logic.h"

#include "features/groups/application/group_actions.h"
#include "l10n/app_localizations.h"

namespace talvio {

QString toString(MemberChoice choice) {
  switch (choice) {
    case MemberChoice::viewProfile:
      return QStringLiteral("MemberChoice.viewProfile");
    case MemberChoice::sendMessage:
      return QStringLiteral("MemberChoice.sendMessage");
    case MemberChoice::makeAdmin:
      return QStringLiteral("MemberChoice.makeAdmin");
    case MemberChoice::removeAdmin:
      return QStringLiteral("MemberChoice.removeAdmin");
    case MemberChoice::remove:
      return QStringLiteral("MemberChoice.remove");
  }
  // Reached only with a value outside the enum. The switch has no default, which lets compilers
  // warn when a new choice is not handled.
  return {};
}

MemberMenuEntry memberMenuEntry(MemberChoice choice, const AppLocalizations& texts) {
  switch (choice) {
    case MemberChoice::viewProfile:
      return {choice, texts.groups().memberViewProfile(), QStringLiteral("memberActions.viewProfile"), false};
    case MemberChoice::sendMessage:
      return {choice, texts.groups().memberSendMessage(), QStringLiteral("memberActions.sendMessage"), false};
    case MemberChoice::makeAdmin:
      return {choice, texts.groups().memberMakeAdmin(), QStringLiteral("memberActions.makeAdmin"), false};
    case MemberChoice::removeAdmin:
      return {choice, texts.groups().memberRemoveAdmin(), QStringLiteral("memberActions.removeAdmin"), false};
    case MemberChoice::remove:
      // The only entry marked as destructive; taking admin rights away is not.
      return {choice, texts.groups().memberRemove(), QStringLiteral("memberActions.remove"), true};
  }
  return {};
}

QList<MemberChoice> memberChoicesFor(const std::optional<QString>& myId, const std::optional<Chat>& chat,
                                     const QList<GroupMemberView>& views, const GroupMemberView& tapped) {
  if (tapped.isMe) return {};
  // Stays empty while the chat is not loaded or is not a group, and is passed on like that to the
  // rule.
  std::optional<GroupRole> myRole;
  if (chat) {
    if (const auto* group = chat->kind.as<GroupChatKind>()) myRole = group->myRole;
  }
  QList<GroupMember> members;
  for (const GroupMemberView& view : views) members.append(view.member);
  const QList<MemberAction> actions = memberActionsFor(myId, members, myRole, tapped.member);
  // Profile and message are offered only beside at least one permitted action: with remove alone
  // the menu has three entries, with no action it has none, not two.
  if (actions.isEmpty()) return {};
  QList<MemberChoice> choices{MemberChoice::viewProfile, MemberChoice::sendMessage};
  for (MemberAction action : actions) {
    switch (action) {
      case MemberAction::makeAdmin:
        choices.append(MemberChoice::makeAdmin);
        break;
      case MemberAction::removeAdmin:
        choices.append(MemberChoice::removeAdmin);
        break;
      case MemberAction::remove:
        choices.append(MemberChoice::remove);
        break;
    }
  }
  return choices;
}

QString memberPersonName(const std::optional<GroupMemberView>& view, const AppLocalizations& texts) {
  // A missing view and a view without a person both become an empty name, which
  // displayPersonName() replaces with its fallback.
  const QString name = view && view->person ? view->person->name : QString();
  return displayPersonName(name, texts);
}

QString memberDisplayName(const GroupMemberView& view, const AppLocalizations& texts) {
  if (view.isMe) return texts.groups().you();
  return memberPersonName(view, texts);
}

QString leaveGroupBody(const QList<GroupMemberView>& views, const std::optional<QString>& myId,
                       const AppLocalizations& texts) {
  const std::optional<Succession> next = leaveSuccession(views, myId);
  if (!next) return texts.groups().leaveGroupBodyDefault();
  // The successor comes from these same views, so the lookup finds their entry; the name can still
  // be the fallback.
  const QString name = memberPersonName(memberIn(views, next->userId), texts);
  // Every role other than owner gets the admin sentence.
  return next->role == GroupRole::owner ? texts.leaveGroupBodyNewOwner(name) : texts.leaveGroupBodyNewAdmin(name);
}

std::optional<QString> failureNote(const AppFailure& failure, const QString& otherwise, const AppLocalizations& texts) {
  // Null means that no note is shown at all, which differs from an empty text.
  if (failure.is<AppFailureSessionRevoked>()) return std::nullopt;
  if (failure.is<AppFailureNetwork>()) return texts.groups().noConnection();
  return otherwise;
}

std::optional<QString> memberChangeNote(const Result<void>& result, const QString& success,
                                        const AppLocalizations& texts) {
  const Err* err = result.err();
  if (!err) return success;
  // Has to come before failureNote(), which does not know this case and would give the general
  // sentence.
  if (err->failure.is<AppFailureForbidden>()) return texts.groups().onlyLeaders();
  return failureNote(err->failure, texts.groups().didNotWork(), texts);
}

}  // namespace talvio
