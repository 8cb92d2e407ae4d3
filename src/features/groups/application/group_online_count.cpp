/*
 * Combines three watched values, the member list, the signed-in user's id and the members'
 * presence, into one count for a chat. Errors go out first, the member list's before presence's,
 * then loading while a value is missing, and only then a number.
 */
#include "features/groups/application/group_online_count.h"

#include "features/groups/application/group_providers.h"
#include "features/people/application/current_user_provider.h"

namespace talvio {

const Family<QString, AsyncValue<int>> groupOnlineCountProvider{
    QStringLiteral("groupOnlineCountProvider"),
    [](Ref& ref, const QString& chatId) -> AsyncValue<int> {
      const AsyncValue<QList<GroupMember>> members = ref.watch(chatMembersProvider(chatId));
      const AsyncValue<std::optional<QString>> me = ref.watch(currentUserIdProvider);
      const AsyncValue<PresenceMap> presence = ref.watch(groupPresenceProvider(chatId));
      if (members.hasError()) return AsyncValue<int>::error(members.error());
      if (presence.hasError()) return AsyncValue<int>::error(presence.error());
      const auto* list = members.valueOrNull();
      const auto* myId = me.valueOrNull();
      const auto* seen = presence.valueOrNull();
      if (!list || !myId || !seen) return AsyncValue<int>::loading();
      // A set, so a member listed twice counts once. The user is left out here and added as the
      // starting 1: with the user and two others, one of them online, the result is 1 + 1 = 2.
      QSet<QString> others;
      for (const GroupMember& member : *list) {
        if (!*myId || member.userId != **myId) others.insert(member.userId);
      }
      int online = *myId ? 1 : 0;
      for (const QString& id : others) {
        if (const auto it = seen->constFind(id); it != seen->constEnd() && it->isOnline) ++online;
      }
      return AsyncValue<int>::data(online);
    },
    {.autoDispose = true}};

}  // namespace talvio
