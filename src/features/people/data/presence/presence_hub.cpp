/*
 * Combines three sources into one presence map: the poller's last value, lookups for ids added
 * between polls, and realtime events. watchers_ holds the ids each listener asked for, and its
 * union decides what a poll requests. settle() wraps each poll and then drops the top-ups and
 * events its answer replaces. view() layers what is left and pick() cuts the result down to one
 * listener's ids. The hub must be owned by a shared_ptr before watch() or refreshAfterReconnect()
 * runs, because the callbacks reach it through weak_from_this().
 */
#include "features/people/data/presence/presence_hub.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/network/bounded_parallel.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

namespace talvio {

PresenceHub::PresenceHub(FetchMany fetchMany, std::shared_ptr<ConnectionMonitor> monitor,
                         std::shared_ptr<ForegroundSignal> live, std::shared_ptr<SocketSignal> socket, Clock* clock)
    : fetchMany_(std::move(fetchMany)),
      monitor_(std::move(monitor)),
      live_(std::move(live)),
      socket_(std::move(socket)),
      clock_(clock) {}

PresenceHub::~PresenceHub() { dispose(); }

// Runs on first use, not in the constructor, where weak_from_this() would still be empty. Later
// calls return at once, so a hub has one poller for life.
void PresenceHub::init() {
  if (poller_) return;
  PollerOptions options;
  options.socket = socket_;
  options.clock = clock_;
  // The hub owns the poller and the poller keeps this callback, so a strong pointer here would be
  // a cycle that keeps both alive.
  std::weak_ptr<PresenceHub> weak = weak_from_this();
  poller_ = std::make_unique<Poller<PresenceMap>>(
      monitor_, QStringLiteral("presence"),
      [weak]() -> QCoro::Task<Result<PresenceMap>> {
        auto self = weak.lock();
        if (!self) co_return Err{AppFailure::unknown(QStringLiteral("presence hub disposed"))};
        auto settled = self->settle();
        co_return co_await std::move(settled);
      },
      live_, interval, options);
}

// Joins the lists in token order and keeps the first occurrence of each id: watchers [a, b] and
// [b, c] give [a, b, c].
QStringList PresenceHub::wanted() const {
  QStringList ids;
  QSet<QString> seen;
  for (const auto& [token, watched] : watchers_) {
    for (const QString& id : watched) {
      if (!seen.contains(id)) {
        seen.insert(id);
        ids.append(id);
      }
    }
  }
  return ids;
}

QCoro::Task<Result<PresenceMap>> PresenceHub::fetchAll() {
  const QStringList ids = wanted();
  if (ids.isEmpty()) co_return Ok{PresenceMap{}};
  std::vector<QStringList> batches;
  // mid() stops at the end of the list, so 450 ids give batches of 200, 200 and 50.
  for (qsizetype start = 0; start < ids.size(); start += batchSize) batches.push_back(ids.mid(start, batchSize));
  FetchMany fetch = fetchMany_;
  auto running = boundedParallel(batches, [fetch](const QStringList& batch) { return fetch(batch); });
  const std::vector<Result<PresenceMap>> results = co_await std::move(running);
  PresenceMap map;
  std::optional<AppFailure> firstFailure;
  for (const Result<PresenceMap>& result : results) {
    if (const auto* ok = result.ok()) {
      map.insert(ok->value);
    } else if (!result.err()->failure.is<AppFailureNotFound>() && !firstFailure) {
      firstFailure = result.err()->failure;
    }
  }
  // One good batch outweighs failed ones: the poll fails only if no presence came back and some
  // batch failed for a reason other than not found. If every batch is not found, the answer is an
  // empty Ok.
  if (map.isEmpty() && firstFailure) co_return Err{*firstFailure};
  co_return Ok{map};
}

QCoro::Task<Result<PresenceMap>> PresenceHub::settle() {
  // Must be read before the request starts. With noted at 5, an event arriving during the fetch
  // gets 6 and survives the clean-up below, while those up to 5 are erased. A failed poll erases
  // nothing.
  const quint64 noted = sequence_;
  const QStringList asked = wanted();
  // Keeps the hub alive across the co_await, since the code after it changes members.
  auto self = shared_from_this();
  auto fetching = fetchAll();
  Result<PresenceMap> result = co_await std::move(fetching);
  if (result.ok()) {
    for (const QString& id : asked) topUps_.remove(id);
    // The poll saw the users after these events; later ones stay on top.
    for (auto it = overrides_.begin(); it != overrides_.end();) {
      it = it->sequence <= noted ? overrides_.erase(it) : std::next(it);
    }
  }
  co_return result;
}

// Events for unwatched users are dropped without a notification. A second event for the same user
// replaces the first under a higher sequence number, so a poll begun between the two cannot remove
// it.
void PresenceHub::apply(const PresenceEvent& event) {
  if (!wanted().contains(event.userId)) return;
  Presence presence{event.userId, event.isOnline, event.isOnline ? std::nullopt : event.lastSeenAt};
  ++sequence_;
  overrides_.insert(event.userId, Override{sequence_, std::move(presence)});
  if (!changes_.isClosed()) changes_.add(std::monostate{});
}

void PresenceHub::topUp(const QStringList& ids) {
  QStringList fresh;
  for (const QString& id : ids) {
    if (!toppingUp_.contains(id)) fresh.append(id);
  }
  if (fresh.isEmpty()) return;
  // Marked before the lookup starts, so another listener adding the same ids meanwhile does not
  // request them twice.
  for (const QString& id : fresh) toppingUp_.insert(id);
  std::weak_ptr<PresenceHub> weak = weak_from_this();
  // The lambda captures nothing and takes its data as parameters: those are copied into the
  // coroutine frame, while captures would die with the temporary lambda at the first suspension.
  spawn([](std::weak_ptr<PresenceHub> weak, QStringList ids, FetchMany fetch) -> QCoro::Task<> {
    std::vector<QStringList> batches;
    for (qsizetype start = 0; start < ids.size(); start += batchSize) batches.push_back(ids.mid(start, batchSize));
    auto running = boundedParallel(batches, [fetch](const QStringList& batch) { return fetch(batch); });
    const std::vector<Result<PresenceMap>> results = co_await std::move(running);
    auto self = weak.lock();
    if (!self) co_return;
    // Cleared for failed batches too, otherwise their ids could never be topped up again.
    for (const QString& id : ids) self->toppingUp_.remove(id);
    for (const Result<PresenceMap>& result : results) {
      if (const auto* ok = result.ok()) self->topUps_.insert(ok->value);
    }
    if (!self->changes_.isClosed()) self->changes_.add(std::monostate{});
  }(weak, std::move(fresh), fetchMany_));
}

// Top-ups only fill gaps, while events replace whatever is there. Polled {a: offline}, top-ups {a:
// online, b: offline} and an event {b: online} give a offline and b online.
PresenceMap PresenceHub::view(const std::optional<PresenceMap>& polled) const {
  PresenceMap result = polled.value_or(PresenceMap{});
  for (auto it = topUps_.begin(); it != topUps_.end(); ++it) {
    if (!result.contains(it.key())) result.insert(it.key(), it.value());
  }
  for (auto it = overrides_.begin(); it != overrides_.end(); ++it) result.insert(it.key(), it->presence);
  return result;
}

// Ids without a known presence are left out, not reported as offline.
PresenceMap PresenceHub::pick(const PresenceMap& view, const QStringList& ids) {
  PresenceMap picked;
  for (const QString& id : ids) {
    const auto found = view.constFind(id);
    if (found != view.constEnd()) picked.insert(id, *found);
  }
  return picked;
}

void PresenceHub::refreshAfterReconnect() {
  init();
  if (watchers_.empty() || !poller_) return;
  if (auto task = poller_->refreshIfOlderThan(interval)) {
    spawn([](QCoro::Task<Result<PresenceMap>> poll) -> QCoro::Task<> { co_await std::move(poll); }(std::move(*task)));
  }
}

Stream<PresenceMap> PresenceHub::watch(QStringList ids) {
  if (ids.isEmpty()) return Stream<PresenceMap>::of({PresenceMap{}});
  init();
  std::weak_ptr<PresenceHub> weak = weak_from_this();
  return Stream<PresenceMap>([weak, ids](Listener<PresenceMap> out) -> Subscription {
           auto self = weak.lock();
           if (!self || !self->poller_) {
             if (out.onDone) out.onDone();
             return Subscription();
           }
           const QStringList wantedBefore = self->wanted();
           // Taken before this listener's ids are registered; afterwards they would all count as
           // already watched and none would be topped up.
           const QSet<QString> before(wantedBefore.cbegin(), wantedBefore.cend());
           // Read before subscribing: a first listener starts the poller, whose answer is no earlier value.
           const std::optional<PresenceMap> latest = self->poller_->value();
           const quint64 token = ++self->nextToken_;
           // Must come before listen() below: the first listener starts the poller, whose request
           // is built from watchers_.
           self->watchers_[token] = ids;
           auto emit = std::make_shared<std::function<void(const PresenceMap&)>>(out.onData);
           auto polled =
               std::make_shared<Subscription>(self->poller_->values().listen([weak, ids, emit](const PresenceMap& map) {
                 if (auto hub = weak.lock()) (*emit)(pick(hub->view(map), ids));
               }));
           auto changed =
               std::make_shared<Subscription>(self->changes_.stream().listen([weak, ids, emit](const std::monostate&) {
                 if (auto hub = weak.lock()) (*emit)(pick(hub->view(hub->poller_->value()), ids));
               }));
           if (!self->keepPolling_) self->keepPolling_ = self->poller_->values().listen([](const PresenceMap&) {});
           // Without an earlier value there is nothing to show yet, and the poll under way covers
           // the ids registered above.
           if (latest) {
             (*emit)(pick(self->view(self->poller_->value()), ids));
             // Only ids nobody watched and nothing is known of: a list that
             // grows page by page would otherwise ask for everyone again at
             // every page.
             const PresenceMap known = self->view(latest);
             QStringList added;
             for (const QString& id : ids) {
               if (!before.contains(id) && !known.contains(id)) added.append(id);
             }
             self->topUp(added);
           }
           return Subscription([weak, token, polled, changed] {
             polled->cancel();
             changed->cancel();
             auto hub = weak.lock();
             if (!hub) return;
             hub->watchers_.erase(token);
             if (!hub->watchers_.empty()) return;
             QTimer::singleShot(0, [weak] {
               auto hub = weak.lock();
               if (hub && hub->watchers_.empty()) hub->keepPolling_.cancel();
             });
           });
         })
      .distinct();
}

// Also run by the destructor after an explicit call, hence the check before closing. apply() and
// late top-ups test isClosed() before they add to changes_.
void PresenceHub::dispose() {
  keepPolling_.cancel();
  if (!changes_.isClosed()) changes_.close();
  if (poller_) poller_->dispose();
}

}  // namespace talvio
