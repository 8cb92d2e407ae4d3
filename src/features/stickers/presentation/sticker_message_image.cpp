/*
 * Builds the tappable sticker shown for a sticker message. The tap opens the sticker's pack and
 * hands it a target whose send callback posts the chosen sticker to the message's chat through the
 * recent stickers notifier.
 */
#include "features/stickers/presentation/sticker_message_image.h"

#include "core/diagnostics/uncaught_errors.h"
#include "features/chats/application/chat_providers.h"
#include "features/messages/application/conversation_state.h"
#include "features/search/domain/search_rows.h"
#include "features/stickers/application/sticker_providers.h"
#include "features/messages/domain/sticker_image_uri.h"
#include "features/stickers/presentation/sticker_image.h"
#include "features/stickers/presentation/sticker_pack_views.h"

namespace talvio {

QWidget* stickerMessageImage(ProviderContainer& container, const Message& message, const StickerContent& content) {
  const Sticker sticker{content.stickerId, content.packId, StickerImageUri::of(content.packId, content.stickerId),
                        content.altText};
  const QString chatId = message.chatId;
  ProviderContainer* holder = &container;
  // The empty callback makes the constructor set the button up as tappable. The real one needs the
  // button's pointer, so it is set afterwards.
  auto* button = new StickerButton(container, sticker, 128, [] {});
  // The button runs its own tap, so it is there whenever this runs.
  button->setOnTap([holder, chatId, packId = sticker.packId, button] {
    // The chat is read at tap time, so the name is the current one. A chat that is not loaded or
    // does not exist gives an empty name.
    const AsyncValue<std::optional<Chat>> chat = holder->read(openChatProvider(chatId));
    const std::optional<Chat>* known = chat.valueOrNull();
    StickerPackTarget target;
    target.chatName = known && *known ? searchChatName(**known) : QString();
    // Captures the container by pointer, so the container must outlive the sheet.
    target.send = [holder, chatId](const Sticker& chosen) {
      holder->read(recentStickersProvider.notifier())->send(chatId, chosen);
    };
    spawn(showStickerPackSheet(button, *holder, packId, std::move(target)));
  });
  button->setObjectName(QStringLiteral("chat.sticker.") + message.clientId);
  return button;
}

}  // namespace talvio
