#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/people/domain/people_search_page.h"
#include "features/people/domain/person.h"
#include "features/people/domain/presence.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvio {

// The presence of watched users by user id.
using PresenceMap = QHash<QString, Presence>;

// People as the app knows them: search, lookup, the signed-in user and presence.
class PeopleRepository {
 public:
  virtual ~PeopleRepository() = default;

  // Short queries are answered from the people already known, without a request.
  virtual QCoro::Task<Result<QList<Person>>> searchPeople(QString query) = 0;
  virtual QCoro::Task<Result<PeopleSearchPage>> searchPeoplePage(QString query, std::optional<QString> cursor) = 0;
  // The ids in order, each once; people the backend no longer knows are left out.
  virtual QCoro::Task<Result<QList<Person>>> getPeople(QStringList ids) = 0;
  virtual QCoro::Task<Result<Person>> getPerson(QString id) = 0;

  // The signed-in user, whenever a poll of their own record finds a change.
  // Every listener gets its own poller, stopped when it cancels; failed polls
  // are retried and never reach the stream.
  virtual Stream<Person> watchMe() = 0;
  // Live presence of the given users; only watched users are polled.
  virtual Stream<PresenceMap> watchPresence(QStringList ids) = 0;
};

}  // namespace talvio
