#pragma once

#include "features/messages/data/api/message_api_context.h"

#include <memory>

namespace talvio {

class LocalCache;
class TalvioDatabase;

// The message API repository's view of the local store, over the LocalCache.
class LocalCacheMessageContext final : public MessageApiContext {
 public:
  explicit LocalCacheMessageContext(std::shared_ptr<LocalCache> cache);

  QCoro::Task<std::optional<Message>> cachedMessage(QString chatId, QString messageId) override;
  QCoro::Task<std::optional<Message>> cachedMessageAnywhere(QString messageId) override;
  QCoro::Task<QHash<QString, QString>> namesOf(QSet<QString> userIds) override;
  QCoro::Task<> applyChanges(QString chatId, QSet<QString> deletedIds, QList<Message> changed) override;
  QCoro::Task<> forgetThread(QString chatId) override;
  QCoro::Task<std::optional<qint64>> newestCachedSeq(QString chatId) override;
  QCoro::Task<std::optional<QDateTime>> oldestCachedSentAt(QString chatId) override;
  QCoro::Task<std::optional<ChangesCursor>> changesCursor(QString chatId) override;
  QCoro::Task<> saveChangesCursor(QString chatId, ChangesCursor cursor) override;
  void close() override;

 private:
  // The store once open; none when the context was closed meanwhile, so that
  // work of a disposed repository reads and writes nothing.
  QCoro::Task<std::shared_ptr<TalvioDatabase>> openStore();

  std::shared_ptr<LocalCache> cache_;
  bool closed_ = false;
};

}  // namespace talvio
