/*
 * Collects the people this device can name without a request. read walks the cached chats, gathers
 * the ids of direct peers and group members in first-seen order, loads their stored records in one
 * query and falls back to the name a direct chat carries. The result goes through sortByName, and
 * an exception ends in a log entry and an empty list.
 */
#include "features/people/data/known_people.h"

#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/group_members_dao.h"
#include "shared/store/daos/people_dao.h"
#include "core/diagnostics/developer_log.h"
#include "shared/local_cache/local_cache.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace talvio {

void sortByName(QList<Person>& people) {
  std::stable_sort(people.begin(), people.end(),
                   [](const Person& a, const Person& b) { return a.name.toLower() < b.name.toLower(); });
}

QCoro::Task<QList<Person>> KnownPeople::read(std::optional<QString> myId) const {
  try {
    // An empty function and a null cache both read as nobody, without a log entry.
    const std::shared_ptr<LocalCache> cache = cache_ ? cache_() : nullptr;
    if (!cache) co_return QList<Person>{};
    auto opening = cache->database();
    const std::shared_ptr<TalvioDatabase> db = co_await std::move(opening);

    QStringList ids;
    QSet<QString> seen;
    QHash<QString, DirectChatKind> peers;
    auto add = [&](const QString& id) {
      if (id.isEmpty() || seen.contains(id)) return;
      seen.insert(id);
      ids.append(id);
    };
    auto readChats = db->chatsDao().chats();
    const QList<Chat> chats = co_await std::move(readChats);
    for (const Chat& chat : chats) {
      if (const auto* direct = chat.kind.as<DirectChatKind>()) {
        // The first chat with a peer supplies the fallback name and picture; later chats with the
        // same peer do not replace it.
        if (!peers.contains(direct->peerId)) peers.insert(direct->peerId, *direct);
        add(direct->peerId);
      } else {
        auto readMembers = db->groupMembersDao().members(chat.id);
        const auto members = co_await std::move(readMembers);
        for (const GroupMember& member : members.value_or(QList<GroupMember>{})) add(member.userId);
      }
    }
    // Taken out after the walk, so the own id goes whether it came from a group or from a direct
    // chat.
    if (myId) ids.removeAll(*myId);

    auto readPeople = db->peopleDao().people(QSet<QString>(ids.begin(), ids.end()));
    const QList<Person> stored = co_await std::move(readPeople);
    QHash<QString, Person> byId;
    for (const Person& person : stored) byId.insert(person.id, person);

    QList<Person> people;
    // A stored record wins over the chat's copy. A group member with neither is skipped, since
    // there is no name to show.
    for (const QString& id : ids) {
      if (const auto found = byId.constFind(id); found != byId.constEnd()) {
        people.append(*found);
      } else if (const auto peer = peers.constFind(id); peer != peers.constEnd()) {
        people.append(Person{id, peer->peerName, QString(), QString(), peer->peerAvatarUrl, AccountStatus::active});
      }
    }
    sortByName(people);
    co_return people;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    developerLog(QStringLiteral("talvio.people"), 900,
                 QStringLiteral("known people unavailable: ") + errorTypeName(error));
  }
  co_return QList<Person>{};
}

}  // namespace talvio
