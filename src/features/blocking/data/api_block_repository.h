#pragma once

#include "core/network/poller.h"
#include "features/blocking/data/api/dto/blocked_user_dto.h"
#include "features/blocking/domain/block_repository.h"
#include "features/people/domain/person.h"

#include <QHash>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class ApiClient;

struct BlockApiPaths {
  inline static const QString list = QStringLiteral("/api/v1/mobile/users/blocked");
  // The user id goes in as one encoded segment.
  static QString block(const QString& userId);
};

// The blocked list, polled slowly while watched and updated at once after
// every successful block or unblock.
class ApiBlockRepository final : public BlockRepository, public std::enable_shared_from_this<ApiBlockRepository> {
 public:
  static constexpr std::chrono::seconds interval{300};
  static constexpr std::chrono::seconds refreshOnResumeAfter{60};
  // Requests one fetch makes at most while blocks land under it.
  static constexpr int maxRequestsPerFetch = 3;

  // The stored people of the given ids, by id.
  using KnownLookup = std::function<QCoro::Task<QHash<QString, Person>>(QStringList ids)>;

  ApiBlockRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<ConnectionMonitor> monitor,
                     std::shared_ptr<ForegroundSignal> foreground, KnownLookup known,
                     std::shared_ptr<SocketSignal> socket = {}, Clock* clock = nullptr);
  ~ApiBlockRepository() override;

  Stream<QList<BlockedPerson>> watchBlocked() override;
  QCoro::Task<Result<void>> block(QString userId) override;
  QCoro::Task<Result<void>> unblock(QString userId) override;
  QCoro::Task<Result<void>> refresh() override;

  // A lookup read the user as blocked or not by the signed-in user; a list
  // that disagrees is polled again.
  void noteBlockedByMe(const QString& userId, bool blockedByMe);
  void dispose();

  static BlockedPerson blockedPersonOf(const BlockedUserDto& entry, const std::optional<Person>& known);

 private:
  QCoro::Task<Result<QList<BlockedPerson>>> fetch();
  QCoro::Task<Result<QList<BlockedUserDto>>> list();
  QCoro::Task<QHash<QString, Person>> knownPeople(QStringList ids);
  void pollSoon();

  std::shared_ptr<ApiClient> api_;
  KnownLookup known_;
  Clock& clock_;
  quint64 changes_ = 0;
  // Each block or unblock asked, numbered; per user the latest: an older answer shows nothing.
  quint64 asked_ = 0;
  QHash<QString, quint64> latestChange_;
  std::unique_ptr<Poller<QList<BlockedPerson>>> poller_;
};

}  // namespace talvio
