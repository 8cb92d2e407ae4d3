#pragma once

#include "core/domain/result.h"
#include "core/network/connection_monitor.h"
#include "core/network/foreground_signal.h"
#include "core/network/poller.h"
#include "shared/realtime/realtime_event.h"
#include "core/utils/clock.h"
#include "core/utils/reactive/stream.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/people/domain/people_repository.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace talvio {

// Presence of exactly the users some view watches: their records are polled
// every 30 s, realtime "presence" events are laid over the polled values, and a
// running sequence number lets a poll remove only the events it could already
// have seen.
class PresenceHub : public std::enable_shared_from_this<PresenceHub> {
 public:
  // The presence of up to batchSize users in one lookup: users the backend
  // does not know are left out; an Err when the lookup failed.
  using FetchMany = std::function<QCoro::Task<Result<PresenceMap>>(QStringList userIds)>;

  static constexpr std::chrono::seconds interval{30};
  // The most users one lookup asks for, as the people repository's batches.
  static constexpr int batchSize = 200;

  PresenceHub(FetchMany fetchMany, std::shared_ptr<ConnectionMonitor> monitor, std::shared_ptr<ForegroundSignal> live,
              std::shared_ptr<SocketSignal> socket, Clock* clock = nullptr);
  ~PresenceHub();
  PresenceHub(const PresenceHub&) = delete;
  PresenceHub& operator=(const PresenceHub&) = delete;

  Stream<PresenceMap> watch(QStringList ids);
  void apply(const PresenceEvent& event);
  void refreshAfterReconnect();
  void dispose();

 private:
  struct Override {
    quint64 sequence = 0;
    Presence presence;
  };

  void init();
  // Fetches the presence of ids a listener added after a poll, alone: the
  // next poll asks for every wanted id again anyway.
  void topUp(const QStringList& ids);
  QStringList wanted() const;
  QCoro::Task<Result<PresenceMap>> fetchAll();
  QCoro::Task<Result<PresenceMap>> settle();
  PresenceMap view(const std::optional<PresenceMap>& polled) const;
  static PresenceMap pick(const PresenceMap& view, const QStringList& ids);

  FetchMany fetchMany_;
  std::shared_ptr<ConnectionMonitor> monitor_;
  std::shared_ptr<ForegroundSignal> live_;
  std::shared_ptr<SocketSignal> socket_;
  Clock* clock_;
  std::map<quint64, QStringList> watchers_;
  quint64 nextToken_ = 0;
  QHash<QString, Override> overrides_;
  // What top-ups found, until a poll asks for those ids itself; and the ids
  // being topped up.
  PresenceMap topUps_;
  QSet<QString> toppingUp_;
  quint64 sequence_ = 0;
  StreamController<std::monostate> changes_;
  std::unique_ptr<Poller<PresenceMap>> poller_;
  // Keeps the poller going from the first watcher until a turn of the event
  // loop passes without any: a view that watches anew (a list whose people
  // changed) does not start it over, which would ask for everyone at once.
  Subscription keepPolling_;
};

}  // namespace talvio
