#pragma once

#include "features/people/domain/person.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>

#include <optional>

namespace talvio {

class SqlConnection;
class TalvioDatabase;

// The people the app has seen (table cached_people). Complete people from the
// backend are stored whole; partial people seen elsewhere are merged so that
// thinner data never overwrites fuller data.
class PeopleDao {
 public:
  explicit PeopleDao(TalvioDatabase& db) : db_(db) {}

  QCoro::Task<std::optional<Person>> person(QString id);
  QCoro::Task<QList<Person>> people(QSet<QString> ids);
  // In one batch, every person replaces its row, stamped with `now`.
  QCoro::Task<> upsertPeople(QList<Person> people, QDateTime now);
  // Merges the people into the stored ones and writes only those that changed.
  QCoro::Task<> mergePeople(QList<Person> people, QDateTime now);

  // `stored` updated with what `incoming` adds: the name always; phone, job
  // title and avatar only when given; id and account status never.
  static Person merged(const std::optional<Person>& stored, const Person& incoming);

  static QList<Person> peopleIn(SqlConnection& db, const QSet<QString>& ids);
  static void upsertPeopleIn(SqlConnection& db, const QList<Person>& people, const QDateTime& now);

 private:
  TalvioDatabase& db_;
};

}  // namespace talvio
