#pragma once

#include "core/di/di.h"
#include "features/groups/domain/group_member.h"
#include "features/groups/domain/group_repository.h"
#include "features/people/domain/people_repository.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace talvio {

class ApiGroupRepository;

// The API group repository, over the API chat repository; disposed with its provider.
extern const Provider<std::shared_ptr<ApiGroupRepository>> remoteGroupRepositoryProvider;
// The cached group repository that screens use.
extern const Provider<std::shared_ptr<GroupRepository>> groupRepositoryProvider;
// Has the API group repository, when this backend has one, drop what it keeps
// for removed chats.
void forgetRemovedGroupChats(const Ref& ref, const QSet<QString>& chatIds);

// A group's member list, from the cached group repository.
extern const StreamFamily<QString, QList<GroupMember>> chatMembersProvider;
// The people known for a group's members, by user id; a failed look-up gives an empty map.
extern const FutureFamily<QString, QHash<QString, Person>> groupPeopleProvider;
// Presence of a group's members, by user id.
extern const StreamFamily<QString, PresenceMap> groupPresenceProvider;
// One view per member in list order; loading and errors are the member list's.
extern const Family<QString, AsyncValue<QList<GroupMemberView>>> groupMemberViewsProvider;

// The views built from what is known; pure, for the provider above.
QList<GroupMemberView> buildMemberViews(const QList<GroupMember>& members, const QHash<QString, Person>& people,
                                        const PresenceMap& presence, const std::optional<QString>& myId);

}  // namespace talvio
