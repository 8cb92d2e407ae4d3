#pragma once

// What the group commands ask and say, apart from the widgets that show it:
// the member menu's choices, the leave question and the notes after a change.

#include "core/domain/result.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/chats/domain/chat.h"
#include "features/groups/domain/group_member.h"
#include "features/groups/domain/group_rules.h"
#include "l10n/group_texts.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

class AppLocalizations;

enum class MemberChoice { viewProfile, sendMessage, makeAdmin, removeAdmin, remove };

// "MemberChoice.viewProfile"
QString toString(MemberChoice choice);

struct MemberMenuEntry {
  MemberChoice value = MemberChoice::viewProfile;
  QString label;
  QString key;
  bool destructive = false;
  bool operator==(const MemberMenuEntry&) const = default;
};

MemberMenuEntry memberMenuEntry(MemberChoice choice, const AppLocalizations& texts);

// Empty when the tapped member gets no menu (the profile opens at once).
QList<MemberChoice> memberChoicesFor(const std::optional<QString>& myId, const std::optional<Chat>& chat,
                                     const QList<GroupMemberView>& views, const GroupMemberView& tapped);

// "You" for the signed-in person, else the person's name ("Unknown" when blank).
QString memberDisplayName(const GroupMemberView& view, const AppLocalizations& texts);
// The person's name, "Unknown" when absent or blank.
QString memberPersonName(const std::optional<GroupMemberView>& view, const AppLocalizations& texts);

// The body of the leave question: names who takes over, if anyone.
QString leaveGroupBody(const QList<GroupMemberView>& views, const std::optional<QString>& myId,
                       const AppLocalizations& texts);

// The note after a failure: the network sentence, nothing for a revoked session,
// else the given text.
std::optional<QString> failureNote(const AppFailure& failure, const QString& otherwise, const AppLocalizations& texts);

// The note after a member change: the success text, the refusal sentence for a
// forbidden answer, or the general failure; none for a revoked session.
std::optional<QString> memberChangeNote(const Result<void>& result, const QString& success,
                                        const AppLocalizations& texts);

}  // namespace talvio
