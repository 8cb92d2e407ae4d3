#include "shared/store/message_indexer.h"

#include "shared/store/daos/messages_dao.h"
#include "core/db/database_error.h"
#include "shared/store/talvio_database.h"
#include "core/diagnostics/developer_log.h"

#include <algorithm>
#include <utility>

namespace talvio {

MessageIndexer::MessageIndexer(TalvioDatabase& db) : db_(db) {
  // A write that queued rows (an indexing job changes the queue alone).
  lifetime_ += db_.executor().changes().listen([this](const ChangeSet& changes) {
    if (changes.tables().contains(TalvioSchema::messageIndexQueue) &&
        changes.tables().contains(TalvioSchema::cachedMessages)) {
      wake(quietPeriod);
    }
  });
  wake(firstLook);
}

void MessageIndexer::stop() {
  timer_.reset();
  lifetime_.end();
}

void MessageIndexer::wake(std::chrono::milliseconds delay) {
  if (running_) {
    wokenWhileRunning_ = true;
    return;
  }
  // Each wake starts the wait again, so indexing starts once writes pause;
  // writes that never pause are indexed at the latest `longestWait` after the
  // first of them, so that a search never finds a long backlog.
  Clock& clock = Clock::current();
  const auto now = clock.monotonicNow();
  if (!waitingSince_) waitingSince_ = now;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*waitingSince_ + longestWait - now);
  timer_ = clock.startTimer(std::clamp(left, std::chrono::milliseconds::zero(), delay), lifetime_.bind([this] {
    waitingSince_.reset();
    lifetime_.run(catchUp(), [] {});
  }));
}

// Writes come first: once one lands between two jobs, the round ends and the
// next waits for a pause again (or `longestWait`), so continuous writes give
// indexing one chunk every couple of seconds, and an idle store all its time.
QCoro::Task<> MessageIndexer::catchUp() {
  const LifetimeGuard alive = lifetime_.guard();
  running_ = true;
  try {
    MessagesDao::Indexed indexed;
    do {
      auto chunk = db_.messagesDao().indexQueued(chunkRows);
      indexed = co_await std::move(chunk);
      if (!alive) co_return;
      sinceMerge_ += indexed.rows;
    } while (indexed.waiting > 0 && !wokenWhileRunning_);
    if (indexed.waiting == 0 && sinceMerge_ >= mergeAfterRows) {
      bool more = true;
      for (int step = 0; more && step < 50 && !wokenWhileRunning_; ++step) {
        auto merging = db_.messagesDao().mergeIndexSegments();
        more = co_await std::move(merging);
        if (!alive) co_return;
      }
      if (!more) sinceMerge_ = 0;
    }
  } catch (const DatabaseClosedException&) {
    if (!alive) co_return;
  } catch (...) {
    if (!alive) co_return;
    // Searches still index what waits; the next write tries again.
    developerLog(QStringLiteral("talvio.db"), LogLevel::warning, QStringLiteral("indexing messages failed: "),
                 std::current_exception());
  }
  running_ = false;
  if (std::exchange(wokenWhileRunning_, false)) wake(quietPeriod);
}

}  // namespace talvio
