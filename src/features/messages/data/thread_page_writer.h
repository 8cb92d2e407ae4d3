#pragma once

#include "features/messages/domain/message.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace talvio {

class LocalCache;

namespace detail {
class PendingCall;
}

// Writes the newest pages of threads into the store, then refreshes each
// chat's preview. Pages handed over in one turn of the event loop, or while
// an earlier write runs, are written together in one transaction, across
// chats and in the order they came: a burst of realtime messages costs one
// commit, not one per chat. A write that fails together is tried again page
// by page, so one page cannot sink the others.
class ThreadPageWriter : public std::enable_shared_from_this<ThreadPageWriter> {
 public:
  // The most messages one transaction takes; a longer burst is split.
  static constexpr qsizetype batchRows = 2000;

  static std::shared_ptr<ThreadPageWriter> create(std::shared_ptr<LocalCache> cache);

  // Ends once the page is stored and the chat's preview refreshed; throws what the write threw.
  QCoro::Task<> write(QString chatId, QList<Message> page);

 private:
  explicit ThreadPageWriter(std::shared_ptr<LocalCache> cache) : cache_(std::move(cache)) {}

  struct Queued {
    QString chatId;
    QList<Message> page;
    std::shared_ptr<detail::PendingCall> done;
  };
  void schedule();
  QCoro::Task<> drain();
  QCoro::Task<> writeBatch(std::vector<Queued> batch);

  std::shared_ptr<LocalCache> cache_;
  std::vector<Queued> queue_;
  bool draining_ = false;
};

}  // namespace talvio
