#pragma once

#include "core/di/provider_container.h"
#include "features/messages/domain/message.h"

#include <QWidget>

namespace talvio {

// The sticker of a sticker message at 128 px; a tap shows its pack with the
// message's chat as the target. The image is always named by the sticker's own
// pack and sticker ids, never by an address the message carries.
QWidget* stickerMessageImage(ProviderContainer& container, const Message& message, const StickerContent& content);

}  // namespace talvio
