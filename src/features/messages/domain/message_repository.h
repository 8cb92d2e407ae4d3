#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/messages/domain/message.h"
#include "features/messages/domain/message_search.h"
#include "features/messages/domain/outgoing_message.h"
#include "features/messages/domain/pinned_message.h"
#include "features/messages/domain/shared_kind.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <set>

namespace talvio {

// Every read and change of messages goes through this. Failures are returned,
// never thrown. Operations naming a message by its server id find its chat
// from what the repository has seen or stored, and answer not_found otherwise.
class MessageRepository {
 public:
  virtual ~MessageRepository() = default;

  // The chat's messages, newest first: the current list, then one per change.
  virtual Stream<QList<Message>> watchMessages(QString chatId) = 0;
  // Up to 50 messages older than the cursor, newest first; empty at the start of the chat.
  virtual QCoro::Task<Result<QList<Message>>> loadEarlier(QString chatId, MessageCursor before) = 0;

  virtual Stream<Message> send(OutgoingMessage message) = 0;
  virtual Stream<Message> retry(QString clientId) = 0;
  virtual QCoro::Task<Result<void>> discard(QString clientId) = 0;

  virtual QCoro::Task<Result<void>> edit(QString messageId, QString text,
                                         std::optional<std::set<QString>> mentions) = 0;
  virtual QCoro::Task<Result<void>> remove(QString messageId) = 0;
  virtual QCoro::Task<Result<void>> forward(QStringList messageIds, QSet<QString> chatIds) = 0;

  virtual QCoro::Task<Result<void>> react(QString messageId, QString emoji) = 0;
  virtual QCoro::Task<Result<void>> unreact(QString messageId, QString emoji) = 0;
  virtual QCoro::Task<Result<QList<MessageReactor>>> reactors(QString messageId) = 0;

  virtual QCoro::Task<Result<void>> pin(QString messageId) = 0;
  virtual QCoro::Task<Result<void>> unpin(QString messageId) = 0;
  virtual QCoro::Task<Result<void>> unpinAll(QString chatId) = 0;
  virtual Stream<QList<PinnedMessage>> watchPinned(QString chatId) = 0;

  virtual QCoro::Task<Result<MessageSearchPage>> search(QString query, std::optional<QString> chatId,
                                                        std::optional<QString> cursor) = 0;
  virtual QCoro::Task<Result<MessageSearchPage>> searchSection(MessageSearchSection section, QString query,
                                                               std::optional<QString> cursor) = 0;
  // `before`: server id of the last message already listed.
  virtual QCoro::Task<Result<QList<Message>>> sharedMessages(QString chatId, SharedKind kind,
                                                             std::optional<QString> before) = 0;

  virtual QCoro::Task<> setTyping(QString chatId, bool isTyping) = 0;
  virtual Stream<QSet<QString>> watchTyping(QString chatId) = 0;
};

}  // namespace talvio
