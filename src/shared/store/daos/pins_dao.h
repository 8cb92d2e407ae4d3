#pragma once

#include "shared/store/daos/chat_list_dao.h"
#include "features/messages/domain/pinned_message.h"

namespace talvio {

// The pinned messages of each chat (table cached_pins).
class PinsDao {
 public:
  explicit PinsDao(TalvioDatabase& db);

  QCoro::Task<> replacePins(QString chatId, QList<PinnedMessage> pins, QDateTime now);
  Stream<std::optional<QList<PinnedMessage>>> watchPins(QString chatId);
  QCoro::Task<int> deleteForChats(QSet<QString> chatIds);

 private:
  ChatListDao<PinnedMessage> lists_;
};

}  // namespace talvio
