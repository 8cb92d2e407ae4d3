#pragma once

#include "core/utils/reactive/subscription.h"
#include "features/people/data/api/dto/public_user_dto.h"
#include "features/people/data/known_people.h"
#include "features/people/domain/people_repository.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class ApiClient;
class BearerTokenSource;
class Clock;
class ConnectionMonitor;
class ForegroundSignal;
class PresenceHub;
class RealtimeFeed;
class SocketSignal;

// The paths of the people endpoints; ids go in as one encoded segment.
struct PeopleApiPaths {
  static QString user(const QString& id);
  // Several users at once: "ids" holds up to 200 ids joined by commas.
  inline static const QString users = QStringLiteral("/api/v1/mobile/users");
  inline static const QString me = QStringLiteral("/api/v1/mobile/users/me");
  inline static const QString search = QStringLiteral("/api/v1/mobile/users/search");
  inline static const QString pagedSearch = QStringLiteral("/api/v1/mobile/search");
};

// People read straight from the backend, with the people the device already
// knows for short queries and phone digits, and presence through a hub.
class ApiPeopleRepository final : public PeopleRepository, public std::enable_shared_from_this<ApiPeopleRepository> {
 public:
  static constexpr std::chrono::seconds meInterval{60};
  static constexpr int searchLimit = 50;
  static constexpr int maxLookups = 200;

  struct Inputs {
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ConnectionMonitor> monitor;
    // Paces the pollers: the live signal of the app.
    std::shared_ptr<ForegroundSignal> live;
    std::shared_ptr<SocketSignal> socket{};
    std::shared_ptr<RealtimeFeed> feed{};
    // The stored session's user id; none when signed out.
    std::function<QCoro::Task<std::optional<QString>>()> myId{};
    KnownPeople known{{}};
    // Told every "blockedByMe" flag a lookup reads.
    std::function<void(const QString& userId, bool blockedByMe)> noteBlockedByMe{};
    // The session's bearer token; none means the own record is not asked for.
    std::shared_ptr<BearerTokenSource> tokens{};
    Clock* clock = nullptr;
  };

  explicit ApiPeopleRepository(Inputs inputs);
  ~ApiPeopleRepository() override;

  QCoro::Task<Result<QList<Person>>> searchPeople(QString query) override;
  QCoro::Task<Result<PeopleSearchPage>> searchPeoplePage(QString query, std::optional<QString> cursor) override;
  QCoro::Task<Result<QList<Person>>> getPeople(QStringList ids) override;
  QCoro::Task<Result<Person>> getPerson(QString id) override;
  Stream<Person> watchMe() override;
  Stream<PresenceMap> watchPresence(QStringList ids) override;

  void dispose();

 private:
  QCoro::Task<Result<PublicUserDto>> lookUp(QString id);
  // Up to maxLookups users in one request; users the backend does not know are
  // left out. A backend without the batch lookup gets one lookup per id.
  QCoro::Task<Result<QList<PublicUserDto>>> lookUpMany(QStringList ids);
  QCoro::Task<Result<QList<PublicUserDto>>> lookUpEach(QStringList ids);
  QCoro::Task<std::optional<QString>> myId() const;
  QCoro::Task<QList<Person>> knownMatches(QString query, std::optional<QString> me) const;
  std::shared_ptr<PresenceHub> hub();

  Inputs in_;
  SubscriptionBag subscriptions_;
  std::shared_ptr<PresenceHub> hub_;
  bool disposed_ = false;
  // Set once the backend answered the batch lookup with not found.
  bool batchLookupMissing_ = false;
};

}  // namespace talvio
