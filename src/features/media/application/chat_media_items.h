#pragma once

#include "core/di/family.h"
#include "features/messages/domain/message.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace talvio {

// Every photo and video of a chat, one row per picture, oldest first with
// album items in album order: gathered from the shared media pages (at most
// 50 of them) once per instance; a failed page ends it with what came before.
extern const FutureFamily<QString, QList<Message>> chatMediaItemsProvider;

// A media list gathered from pages that came newest first: rows of one message
// stay together in their order, the messages oldest first.
QList<Message> chatMediaOrder(const QList<Message>& newestFirst);

// The album a row belongs to, rebuilt from its neighbouring rows, with the
// row's place in it; none for a lone picture or a position outside the list.
std::optional<std::pair<Message, int>> sharedAlbumAt(const QList<Message>& items, int position);
// The same for a message opened elsewhere, found by its attachment.
std::optional<std::pair<Message, int>> sharedAlbumOf(const QList<Message>& items, const Message& message);

}  // namespace talvio
