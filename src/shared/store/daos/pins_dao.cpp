/*
 * Keeps the pinned messages of each chat by passing calls on to a ChatListDao set up over the pins
 * table; the methods are not coroutines themselves and return its task or stream directly.
 */
#include "shared/store/daos/pins_dao.h"

#include "core/db/tables/cached_pins.h"

namespace talvio {

PinsDao::PinsDao(TalvioDatabase& db) : lists_(db, cachedPinsTable()) {}

QCoro::Task<> PinsDao::replacePins(QString chatId, QList<PinnedMessage> pins, QDateTime now) {
  return lists_.replace(std::move(chatId), std::move(pins), std::move(now));
}

Stream<std::optional<QList<PinnedMessage>>> PinsDao::watchPins(QString chatId) {
  return lists_.watch(std::move(chatId));
}

QCoro::Task<int> PinsDao::deleteForChats(QSet<QString> chatIds) { return lists_.deleteForChats(std::move(chatIds)); }

}  // namespace talvio
