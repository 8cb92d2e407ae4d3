#pragma once

#include "features/people/domain/people_repository.h"

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class LocalCache;

// The people repository the app reads: it remembers every person it fetches and
// answers lookups from the store when the network is down. Searches and
// presence are live only.
class CachedPeopleRepository final : public PeopleRepository {
 public:
  // Ids asked of the remote repository at once.
  static constexpr int batchSize = 200;

  // The session's user id, read without a request; none when signed out.
  using OwnId = std::function<QCoro::Task<std::optional<QString>>()>;

  CachedPeopleRepository(std::shared_ptr<PeopleRepository> remote, std::shared_ptr<LocalCache> cache,
                         OwnId ownId = {});

  QCoro::Task<Result<QList<Person>>> searchPeople(QString query) override;
  QCoro::Task<Result<PeopleSearchPage>> searchPeoplePage(QString query, std::optional<QString> cursor) override;
  // People already stored are answered from the store; the others are asked
  // in batches of at most 200, so large groups never exceed the backend limit.
  QCoro::Task<Result<QList<Person>>> getPeople(QStringList ids) override;
  QCoro::Task<Result<Person>> getPerson(QString id) override;
  // The stored own record first (with an own id, unless a poll answers
  // sooner), so a restart waits for no request; then every polled change.
  Stream<Person> watchMe() override;
  Stream<PresenceMap> watchPresence(QStringList ids) override;

 private:
  static QCoro::Task<> remember(std::shared_ptr<LocalCache> cache, QList<Person> people);

  std::shared_ptr<PeopleRepository> remote_;
  std::shared_ptr<LocalCache> cache_;
  OwnId ownId_;
};

}  // namespace talvio
