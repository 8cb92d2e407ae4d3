#pragma once

// The decisions of the group forms (new group, add members, edit group), kept
// apart from their widgets: title checks, what a save sends and which sentence
// a failure gets.

#include "core/domain/app_failure.h"
#include "core/domain/result.h"
#include "features/chats/domain/chat.h"
#include "features/chats/domain/chat_repository.h"
#include "features/groups/domain/group_repository.h"
#include "l10n/group_texts.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace talvio {

class AppLocalizations;

// The error under a group name field for a typed title, before any request.
std::optional<QString> titleInputError(const QString& typed, const AppLocalizations& texts);

// Where a failed creation shows: under the name or in the banner (neither for a revoked session).
struct NewGroupFailure {
  std::optional<QString> nameError;
  std::optional<QString> error;
  bool operator==(const NewGroupFailure&) const = default;
};
NewGroupFailure newGroupFailure(const AppFailure& failure, const AppLocalizations& texts);

// The banner after a failed add; none for a revoked session.
std::optional<QString> addMembersFailure(const AppFailure& failure, const AppLocalizations& texts);

// The error under the name after a failed save.
QString editGroupFailure(const AppFailure& failure, const AppLocalizations& texts);

// What a save of the edit form sends, compared with the newest group.
struct EditGroupPlan {
  std::optional<QString> title;
  std::optional<bool> onlyAdminsCanAddMembers;
  std::optional<bool> onlyAdminsCanPin;
  bool nothing() const { return !title && !onlyAdminsCanAddMembers && !onlyAdminsCanPin; }
  bool operator==(const EditGroupPlan&) const = default;
};
EditGroupPlan editGroupPlan(const GroupChatKind& group, const QString& trimmedTitle, bool onlyAdminsAdd,
                            bool onlyAdminsPin);

// Creates the group, then waits (at most `wait`) until the chat repository
// knows the new chat, so the chat opened next is already there.
QCoro::Task<Result<Chat>> createGroupAndWait(std::shared_ptr<GroupRepository> groups,
                                             std::shared_ptr<ChatRepository> chats, QStringList memberIds,
                                             QString title, std::chrono::milliseconds wait = std::chrono::seconds(3));

}  // namespace talvio
