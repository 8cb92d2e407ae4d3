/*
 * Stores people as JSON payloads by id and offers two ways to write them: upsertPeople replaces
 * rows whole, while mergePeople reads the stored people, combines them with the incoming ones
 * through merged, and passes those that differ to upsertPeopleIn. Reads decode the payload alone,
 * so the name and phone columns written beside it do not affect the result.
 */
#include "shared/store/daos/people_dao.h"

#include "shared/store/daos/dao_support.h"
#include "shared/store/daos/payload_json.h"
#include "shared/store/talvio_database.h"
#include "core/db/tables/cached_people.h"

#include <nlohmann/json.hpp>

#include <QHash>

namespace talvio {

namespace {

Person decode(const SqlRow& row) { return Person::fromJson(decodePayload(row.text(QStringLiteral("payload")))); }

}  // namespace

// Ids without a row are simply absent, and the query sets no order, so callers must match the
// results by id, as mergePeople does.
QList<Person> PeopleDao::peopleIn(SqlConnection& db, const QSet<QString>& ids) {
  QList<Person> result;
  if (ids.isEmpty()) return result;
  const SqlRows rows = db.select(
      QStringLiteral("SELECT payload FROM cached_people WHERE id IN (%1)").arg(placeholders(ids.size())), idArgs(ids));
  for (const SqlRow& row : rows) result.append(decode(row));
  return result;
}

void PeopleDao::upsertPeopleIn(SqlConnection& db, const QList<Person>& people, const QDateTime& now) {
  // One transaction for the whole list: if one person fails to be written, none of them is.
  db.transaction([&] {
    for (const Person& person : people) {
      const auto companion = CachedPeopleCompanion::insert(person.id, person.name, person.phone,
                                                           encodePayload(person.toJson()), toMs(now));
      insertColumns(db, cachedPeopleTable(), companion.toColumns(), OnConflict::replace);
    }
  });
}

QCoro::Task<std::optional<Person>> PeopleDao::person(QString id) {
  auto readingPerson = db_.executor().run([id](SqlConnection& db) -> std::optional<Person> {
    const SqlRows rows = db.select(QStringLiteral("SELECT payload FROM cached_people WHERE id = ?"), {id});
    if (rows.empty()) return std::nullopt;
    return decode(rows.front());
  });
  co_return co_await std::move(readingPerson);
}

QCoro::Task<QList<Person>> PeopleDao::people(QSet<QString> ids) {
  if (ids.isEmpty()) co_return QList<Person>{};
  auto readingPeople = db_.executor().run([ids](SqlConnection& db) { return peopleIn(db, ids); });
  co_return co_await std::move(readingPeople);
}

QCoro::Task<> PeopleDao::upsertPeople(QList<Person> people, QDateTime now) {
  auto upserting = db_.executor().run([people, now](SqlConnection& db) { upsertPeopleIn(db, people, now); });
  co_await std::move(upserting);
}

// Blank text counts as not given: a stored phone "123" survives an incoming "  ". The name is
// taken unchecked, so callers must drop nameless people first, as mergePeople does.
Person PeopleDao::merged(const std::optional<Person>& stored, const Person& incoming) {
  if (!stored) return incoming;
  Person result = stored->withName(incoming.name);
  if (!incoming.phone.trimmed().isEmpty()) result = result.withPhone(incoming.phone);
  if (!incoming.jobTitle.trimmed().isEmpty()) result = result.withJobTitle(incoming.jobTitle);
  // An absent avatar means unknown, not removed, so a merge cannot clear a stored one.
  if (incoming.avatarUrl) result = result.withAvatarUrl(incoming.avatarUrl);
  return result;
}

QCoro::Task<> PeopleDao::mergePeople(QList<Person> people, QDateTime now) {
  // The last of several people with one id wins; nameless ones are skipped.
  QList<QString> order;
  QHash<QString, Person> byId;
  for (const Person& person : people) {
    if (person.id.isEmpty() || person.name.trimmed().isEmpty()) continue;
    // The id keeps its first place while the person is overwritten: A, B, A gives the order A, B
    // with the second A's data. The two As are not merged with each other.
    if (!byId.contains(person.id)) order.append(person.id);
    byId.insert(person.id, person);
  }
  if (byId.isEmpty()) co_return;
  // Reading and writing share one transaction, so no other write can come between them and be
  // overwritten by a merge based on older data.
  auto merging = db_.executor().transaction([order, byId, now](SqlConnection& db) {
    QHash<QString, Person> stored;
    for (const Person& person : peopleIn(db, QSet<QString>(order.begin(), order.end())))
      stored.insert(person.id, person);
    QList<Person> changed;
    for (const QString& id : order) {
      const auto it = stored.constFind(id);
      const std::optional<Person> previous = it == stored.constEnd() ? std::nullopt : std::optional<Person>(*it);
      const Person result = merged(previous, byId.value(id));
      // Someone who comes out equal to the stored person is not written, so that row also keeps
      // its earlier time stamp.
      if (!previous || result != *previous) changed.append(result);
    }
    if (!changed.isEmpty()) upsertPeopleIn(db, changed, now);
  });
  co_await std::move(merging);
}

}  // namespace talvio
