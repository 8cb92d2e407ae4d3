#pragma once

#include "core/db/watched.h"
#include "core/utils/reactive/stream.h"
#include "features/messages/domain/message.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace talvio {

class SqlConnection;
class TalvioDatabase;

// Where a page of older messages starts: strictly older than `sentAt`, or,
// when `clientId` names a stored row, strictly after that row in newest-first
// order, so rows sharing its millisecond are not skipped.
struct MessagesBefore {
  QDateTime sentAt;
  std::optional<QString> clientId;
};

// Every cached message (table cached_messages), keyed by client id. A row
// still pending locally (sending or failed) is never removed by remote data.
// Newest-first order: sent time, then seq, then local row id, all descending.
class MessagesDao {
 public:
  explicit MessagesDao(TalvioDatabase& db) : db_(db) {}

  // Stores the messages after server-id matching and voice-length keeping,
  // all in one transaction.
  QCoro::Task<> upsertMessages(QList<Message> messages);
  QCoro::Task<> confirmSent(Message message);
  // Replaces the chat's non-pending rows inside the page's window with the page.
  QCoro::Task<> applyRemotePage(QString chatId, QList<Message> page, std::optional<QString> keepNewerFrom = {},
                                bool openEnded = true);
  // The newest page of several threads, each applied as applyRemotePage does
  // (open-ended), in order, all in one transaction: one commit for a burst.
  struct RemotePage {
    QString chatId;
    QList<Message> page;
    std::optional<QString> keepNewerFrom;
  };
  QCoro::Task<> applyRemotePages(QList<RemotePage> pages);

  // A chat's changes from the backend, in one transaction: the deleted ids go
  // (replies lose their quotes of them) and each changed message replaces the
  // row of its server id in the chat, when the chat holds one. A change never
  // brings back a row a deletion removed, even one committed while the change
  // was on its way, nor puts an older edit over a newer one. True when a row
  // changed or went.
  QCoro::Task<bool> applyChanges(QString chatId, QSet<QString> deletedIds, QList<Message> changed);

  // Changes the row of a server id where it stands, in one transaction (a
  // write read-modify-written this way never puts back what an earlier read
  // saw); answers the row as it was, none when the store holds no such row.
  QCoro::Task<std::optional<Message>> changeById(QString serverId, std::function<Message(const Message&)> change);

  QCoro::Task<int> deleteMessage(QString clientId);
  // With a chat id, only a row of that chat.
  QCoro::Task<int> deleteById(QString serverId, std::optional<QString> chatId = {});
  // "sending" rows that lost their outbox entry (a crash between writes of an
  // older version, a wiped outbox) become "failed", so they can be retried.
  QCoro::Task<int> failOrphanedSending();
  QCoro::Task<int> deleteSyncedForChat(QString chatId);
  QCoro::Task<int> deleteForChats(QSet<QString> chatIds);

  QCoro::Task<std::optional<Message>> messageByClientId(QString clientId);
  QCoro::Task<std::optional<Message>> messageById(QString serverId);
  Stream<std::optional<Message>> watchByClientId(QString clientId);
  QCoro::Task<std::optional<Message>> newestMessage(QString chatId);
  QCoro::Task<std::optional<Message>> newestLocalMessage(QString chatId);
  // The chats that hold a message still sending or failed: one read for a whole list.
  QCoro::Task<QSet<QString>> chatsWithLocalMessages();
  // Client ids of this device's messages not on the server yet (sending or
  // failed): of these chats, or of every chat when none are given.
  QCoro::Task<QSet<QString>> unsentClientIds(std::optional<QSet<QString>> chatIds = std::nullopt);
  QCoro::Task<std::optional<qint64>> newestSeq(QString chatId);
  QCoro::Task<std::optional<QDateTime>> oldestSentAt(QString chatId);

  QCoro::Task<QList<Message>> messagesForChat(QString chatId, std::optional<MessagesBefore> before, int limit);
  // Without `since` the newest 50 rows; with it, every row from then on.
  Stream<QList<Message>> watchMessagesForChat(QString chatId, std::optional<QDateTime> since = {});
  // The same, each list with the chat's messages (by client id) changed since the previous one.
  Stream<Watched<QList<Message>>> watchMessagesForChatWithChanges(QString chatId, std::optional<QDateTime> since = {});
  // Up to 50 messages with a server id that pass `test`, newest first.
  QCoro::Task<QList<Message>> matchingMessages(QString chatId, std::optional<QDateTime> before,
                                               std::function<bool(const Message&)> test);
  // Rows sent within 1000 ms of `time`, closest first.
  QCoro::Task<QList<Message>> messagesSentNear(QString chatId, QDateTime time);
  QCoro::Task<QSet<QString>> attachmentIdsForChats(QSet<QString> chatIds);

  // Local search over the searchable text, newest first (sent time, then seq,
  // then local row id), at most 200. Three or more code points match as a
  // phrase of the trigram index (case ignored); fewer by LIKE.
  QCoro::Task<QList<Message>> search(QString query, std::optional<QString> chatId = {});

  // Puts up to `limit` rows of message_index_queue (all of them without a
  // limit) into the full-text indexes, oldest rows first, in one transaction.
  // Answers how many it indexed and how many still wait.
  struct Indexed {
    int rows = 0;
    int waiting = 0;
  };
  QCoro::Task<Indexed> indexQueued(std::optional<int> limit = {});
  // One bounded step of merging the full-text indexes' segments; false once
  // there was nothing left to merge.
  QCoro::Task<bool> mergeIndexSegments();

  // Worker-side steps, for callers composing a transaction.
  static void upsertMessagesIn(SqlConnection& db, const QList<Message>& messages);
  static bool applyChangesIn(SqlConnection& db, const QString& chatId, const QSet<QString>& deletedIds,
                             const QList<Message>& changed);
  static Indexed indexQueuedIn(SqlConnection& db, std::optional<int> limit);
  static std::optional<Message> newestMessageIn(SqlConnection& db, const QString& chatId);
  static std::optional<Message> messageByClientIdIn(SqlConnection& db, const QString& clientId);
  static QList<Message> messagesSentNearIn(SqlConnection& db, const QString& chatId, std::int64_t timeMs);
  static QList<Message> searchIn(SqlConnection& db, const QString& query, const std::optional<QString>& chatId);

 private:
  TalvioDatabase& db_;
};

}  // namespace talvio
