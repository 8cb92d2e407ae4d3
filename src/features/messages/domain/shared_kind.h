#pragma once

#include "features/messages/domain/message.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// The kinds of shared items listed for a chat.
enum class SharedKind { media, files, voice };

QString nameOf(SharedKind kind);
QString toString(SharedKind kind);
// Voice contents are voice; files are files; images, videos and albums are
// media; the other kinds are listed in none.
std::optional<SharedKind> sharedKindOf(const MessageContent& content);
bool sharedKindMatches(SharedKind kind, const MessageContent& content);

// What a shared-media list shows for one message: the message itself, or for
// an album one copy per item, each holding that item alone with the album's caption.
QList<Message> sharedItemsOf(const Message& message);

// The item at `index` continues the album of the item before it: same server
// id, or same client id while it has none.
bool isLaterAlbumItem(const QList<Message>& items, qsizetype index);

}  // namespace talvio
