#pragma once

#include "core/db/tables/outbox.h"
#include "core/utils/reactive/stream.h"
#include "features/messages/domain/message.h"
#include "features/messages/domain/outgoing_message.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace talvio {

class LocalCache;

// The one writer of the outbox. A queued message moves through these steps
// only: each changes its entry and, while the outbox holds it, its stored row
// together, so the sender, the repository and the uploader cannot leave the
// two out of step.
class Outbox {
 public:
  explicit Outbox(std::shared_ptr<LocalCache> cache);

  // The oldest entry outside `skipChats`.
  QCoro::Task<std::optional<OutboxEntry>> next(QSet<QString> skipChats);
  QCoro::Task<std::optional<Message>> row(QString clientId);
  Stream<std::optional<Message>> watchRow(QString clientId);
  // Messages whose staged files stay: rows not sent yet and queued entries.
  QCoro::Task<QSet<QString>> unsentClientIds();

  // A message the user sends (or sends again): its entry, then its row.
  QCoro::Task<> queue(Message row, OutgoingMessage message, QDateTime now);
  // A row left "sending" without an entry would wait for ever: it becomes
  // "failed", so the user can retry or discard it.
  QCoro::Task<> failOrphans();
  // The entry goes; its row, sent or failed elsewhere, stays as it is.
  QCoro::Task<> drop(QString clientId);
  // The entry goes and its row becomes "failed", whole, or with `content` (an
  // album with the items uploaded so far).
  QCoro::Task<> fail(QString clientId, std::optional<MessageContent> content = std::nullopt);
  // One more attempt, and why it did not go (the entry keeps its place).
  QCoro::Task<> markAttempt(QString clientId, QString reason);
  // Every file is up: the entry and the row carry the uploaded files. None
  // when the row stopped sending meanwhile; its entry is then dropped.
  QCoro::Task<std::optional<Message>> keepUploaded(OutgoingMessage message);
  // One more album item is up: the entry and the row carry it, in one
  // transaction, so a restart never uploads it again. False when the row
  // stopped sending or `cancelled` was set before it ran.
  QCoro::Task<bool> keepUploadedItem(OutgoingMessage message, std::shared_ptr<std::atomic<bool>> cancelled);
  // The server took the message (of the chat `chatId`).
  QCoro::Task<> confirm(Message confirmed, QString chatId);
  // An upload cancelled by the user: the entry goes, and the row with it while
  // it still reads "sending".
  QCoro::Task<> removeSending(QString clientId);
  // A failed message removed by the user: its entry and its row go.
  QCoro::Task<> removeFailed(Message row);
  // A failed message keeps only some of its content (an album without the
  // items that never reached the server).
  QCoro::Task<> narrowFailed(Message row, MessageContent content);

 private:
  std::shared_ptr<LocalCache> cache_;
};

}  // namespace talvio
