#pragma once

#include "shared/store/daos/sync_cursors_dao.h"
#include "features/messages/domain/message.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace talvio {

// Where a chat's changes feed was read up to.
using ChangesCursor = SyncCursor;

// The local store as the message API repository sees it. Every operation is
// total: a store failure is logged and answered with an empty value.
class MessageApiContext {
 public:
  virtual ~MessageApiContext() = default;

  // The cached message of that server id in that chat.
  virtual QCoro::Task<std::optional<Message>> cachedMessage(QString chatId, QString messageId) = 0;
  // The cached message of that server id, whatever its chat.
  virtual QCoro::Task<std::optional<Message>> cachedMessageAnywhere(QString messageId) = 0;
  virtual QCoro::Task<QHash<QString, QString>> namesOf(QSet<QString> userIds) = 0;
  // Removes the ids and updates only messages already stored in the chat, in
  // one step: never a row that went meanwhile, never an older edit over a newer.
  virtual QCoro::Task<> applyChanges(QString chatId, QSet<QString> deletedIds, QList<Message> changed) = 0;
  // Drops the chat's synced messages and its changes cursor.
  virtual QCoro::Task<> forgetThread(QString chatId) = 0;
  virtual QCoro::Task<std::optional<qint64>> newestCachedSeq(QString chatId) = 0;
  virtual QCoro::Task<std::optional<QDateTime>> oldestCachedSentAt(QString chatId) = 0;
  virtual QCoro::Task<std::optional<ChangesCursor>> changesCursor(QString chatId) = 0;
  virtual QCoro::Task<> saveChangesCursor(QString chatId, ChangesCursor cursor) = 0;
  // The repository is gone: from now on nothing is written or read, including
  // by work of its that is still under way, so a late answer lands nowhere.
  virtual void close() = 0;
};

}  // namespace talvio
