#pragma once

#include "features/people/domain/people_repository.h"

#include <memory>

namespace talvio {

class LocalCache;

// The people repository the app reads: it remembers every person it fetches and
// answers lookups from the store when the network is down. Searches and
// presence are live only.
class CachedPeopleRepository final : public PeopleRepository {
 public:
  // Ids asked of the remote repository at once.
  static constexpr int batchSize = 200;

  CachedPeopleRepository(std::shared_ptr<PeopleRepository> remote, std::shared_ptr<LocalCache> cache);

  QCoro::Task<Result<QList<Person>>> searchPeople(QString query) override;
  QCoro::Task<Result<PeopleSearchPage>> searchPeoplePage(QString query, std::optional<QString> cursor) override;
  // People already stored are answered from the store; the others are asked
  // in batches of at most 200, so large groups never exceed the backend limit.
  QCoro::Task<Result<QList<Person>>> getPeople(QStringList ids) override;
  QCoro::Task<Result<Person>> getPerson(QString id) override;
  Stream<Person> watchMe() override;
  Stream<PresenceMap> watchPresence(QStringList ids) override;

 private:
  static QCoro::Task<> remember(std::shared_ptr<LocalCache> cache, QList<Person> people);

  std::shared_ptr<PeopleRepository> remote_;
  std::shared_ptr<LocalCache> cache_;
};

}  // namespace talvio
