/*
 * Keeps the call history and the set of unseen missed calls in step as entries arrive, are removed
 * or are reset. Entries come in through the log subscription and are published as whole new values
 * of two streams. Removed ids are remembered until the next reset, so a late entry cannot bring a
 * call back.
 */
#include "features/calls/data/history/local_call_history_repository.h"

#include <algorithm>

namespace talvio {

LocalCallHistoryRepository::LocalCallHistoryRepository(Stream<CallHistoryEntry> callLog, Stream<bool> sessionResets) {
  logSubscription_ = callLog.listen([this](const CallHistoryEntry& entry) { add(entry); });
  resetSubscription_ = sessionResets.listen([this](bool) { reset(); });
}

LocalCallHistoryRepository::~LocalCallHistoryRepository() { dispose(); }

Stream<int> LocalCallHistoryRepository::watchMissedCount() const {
  // Without distinct(), a republished set of the same size would repeat the count.
  return missed_.watch().map([](const QSet<QString>& ids) { return static_cast<int>(ids.size()); }).distinct();
}

void LocalCallHistoryRepository::add(const CallHistoryEntry& entry) {
  if (deleted_.contains(entry.id)) return;
  std::optional<CallHistoryEntry> previous;
  // Placed first so that the stable sort keeps it ahead of held entries with the same time.
  QList<CallHistoryEntry> next{entry};
  for (const CallHistoryEntry& held : history_.value()) {
    if (held.id == entry.id) {
      previous = held;
    } else {
      next.append(held);
    }
  }
  std::stable_sort(next.begin(), next.end(),
                   [](const CallHistoryEntry& a, const CallHistoryEntry& b) { return a.time > b.time; });
  history_.set(std::move(next));
  QSet<QString> missed = missed_.value();
  if (entry.isMissedIncoming()) {
    // A missed call c1 that was marked seen and then arrives again as missed is not counted twice.
    if (!previous || !previous->isMissedIncoming()) missed.insert(entry.id);
  } else {
    missed.remove(entry.id);
  }
  missed_.set(std::move(missed));
}

QCoro::Task<Result<void>> LocalCallHistoryRepository::markMissedSeen() {
  // The history keeps its entries, which add() needs to recognise calls already counted.
  missed_.set({});
  co_return Ok();
}

QCoro::Task<Result<void>> LocalCallHistoryRepository::remove(QString id) {
  QList<CallHistoryEntry> next = history_.value();
  const auto it = std::find_if(next.begin(), next.end(), [&](const CallHistoryEntry& e) { return e.id == id; });
  if (it == next.end()) co_return Err{AppFailure::notFound()};
  next.erase(it);
  deleted_.insert(id);
  history_.set(std::move(next));
  QSet<QString> missed = missed_.value();
  if (missed.remove(id)) missed_.set(std::move(missed));
  co_return Ok();
}

void LocalCallHistoryRepository::reset() {
  // Ids removed in the old session may appear again in the next.
  deleted_.clear();
  history_.set({});
  missed_.set({});
}

void LocalCallHistoryRepository::dispose() {
  // The subscriptions end before the streams close, so no entry reaches a closed stream.
  logSubscription_.cancel();
  resetSubscription_.cancel();
  history_.close();
  missed_.close();
}

}  // namespace talvio
