/*
 * Queues pages of messages and writes them to the store in batches from a single loop. write()
 * appends an entry with its own PendingCall, has schedule() start drain() if it is not running,
 * and waits until writeBatch() finishes that call. queue_ and draining_ have no lock and the loop
 * runs on the application object's thread, so write() must be called there.
 */
#include "features/messages/data/thread_page_writer.h"

#include "shared/store/daos/messages_dao.h"
#include "shared/store/talvio_database.h"
#include "core/db/query_executor.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/local_cache/local_cache.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace talvio {

std::shared_ptr<ThreadPageWriter> ThreadPageWriter::create(std::shared_ptr<LocalCache> cache) {
  return std::shared_ptr<ThreadPageWriter>(new ThreadPageWriter(std::move(cache)));
}

QCoro::Task<> ThreadPageWriter::write(QString chatId, QList<Message> page) {
  // Keeps the writer alive while the coroutine is suspended, since the coroutine itself holds only
  // a raw this.
  auto self = shared_from_this();
  auto done = std::make_shared<detail::PendingCall>();
  queue_.push_back(Queued{std::move(chatId), std::move(page), done});
  schedule();
  co_await done->wait();
}

void ThreadPageWriter::schedule() {
  // A running drain() looks at queue_ again after each batch, so it picks up the new entry by
  // itself.
  if (draining_) return;
  draining_ = true;
  // The first write waits for the end of the turn, so that the pages handed
  // over with it join it.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [self = shared_from_this()] { spawn(self->drain()); }, Qt::QueuedConnection);
}

QCoro::Task<> ThreadPageWriter::drain() {
  auto self = shared_from_this();
  while (!queue_.empty()) {
    std::vector<Queued> batch;
    qsizetype rows = 0;
    auto end = queue_.begin();
    // The first page is taken whatever its size, or one above batchRows would block the loop for
    // ever. Pages of 1200, 700 and 300 rows make a batch of 1900, and the last waits for the next.
    while (end != queue_.end() && (batch.empty() || rows + end->page.size() <= batchRows)) {
      rows += end->page.size();
      batch.push_back(std::move(*end));
      ++end;
    }
    // Taken out before the write suspends, because write() may append to queue_ meanwhile and
    // invalidate the iterators.
    queue_.erase(queue_.begin(), end);
    auto writing = writeBatch(std::move(batch));
    co_await std::move(writing);
  }
  draining_ = false;
}

QCoro::Task<> ThreadPageWriter::writeBatch(std::vector<Queued> batch) {
  std::vector<std::exception_ptr> failures(batch.size());
  QHash<QString, std::exception_ptr> refreshFailures;
  try {
    auto db = co_await cache_->database();
    const std::optional<QString> myId = cache_->knownMyId();
    QList<MessagesDao::RemotePage> pages;
    pages.reserve(qsizetype(batch.size()));
    for (const Queued& queued : batch) pages.append(MessagesDao::RemotePage{queued.chatId, queued.page, myId});
    // Kept for use after the handler, since co_await is not allowed inside a catch block.
    std::exception_ptr together;
    try {
      auto writing = db->messagesDao().applyRemotePages(pages);
      co_await std::move(writing);
    } catch (...) {
      together = std::current_exception();
    }
    if (together && batch.size() == 1) {
      failures[0] = together;
    } else if (together) {
      for (std::size_t i = 0; i < batch.size(); ++i) {
        try {
          auto writing = db->messagesDao().applyRemotePage(batch[i].chatId, batch[i].page, myId);
          co_await std::move(writing);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      }
    }
    // Once per chat, after all of its pages.
    QStringList chats;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (!failures[i] && !chats.contains(batch[i].chatId)) chats.append(batch[i].chatId);
    }
    for (const QString& chatId : chats) {
      try {
        auto refreshing = cache_->refreshPreview(chatId);
        co_await std::move(refreshing);
      } catch (...) {
        refreshFailures.insert(chatId, std::current_exception());
      }
    }
  } catch (...) {
    // Without a database no page can be stored, so every waiting call gets this error.
    std::fill(failures.begin(), failures.end(), std::current_exception());
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    // A page's own error comes before that of its chat's preview. Each call must be finished here,
    // or its write() would never end.
    std::exception_ptr failure = failures[i] ? failures[i] : refreshFailures.value(batch[i].chatId);
    batch[i].done->finish(std::move(failure));
  }
}

}  // namespace talvio
