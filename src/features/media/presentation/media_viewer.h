#pragma once

#include "features/messages/domain/message.h"

#include <QList>

class QWidget;

namespace talvio {

class ProviderContainer;

// Opens the chat's photos and videos full-window at the message's picture;
// the viewer (keyed "viewer"), which closes itself.
QWidget* openMediaViewer(QWidget* context, ProviderContainer& container, const Message& message);
// Opens an album at an item (clamped); a message that is not an album opens
// in the media viewer instead.
QWidget* openAlbumViewer(QWidget* context, ProviderContainer& container, const Message& message, int index);
// Opens a shared item: its album rebuilt from the list when it belongs to one,
// else the media viewer.
QWidget* openSharedMedia(QWidget* context, ProviderContainer& container, const Message& message,
                         const QList<Message>& items);

}  // namespace talvio
