// What the messages take from the features above them: the chat list's poll
// changes for the message repository, and the media's uploader for the outbox
// sender.

#include "features/chats/application/chat_providers.h"
#include "features/media/application/media_providers.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/data/attachment_uploader.h"

namespace talvio {

const SlotFill chatListPollChangesFill{chatListPollChangesSlot, [](Ref& ref) -> std::optional<ChatListPollChanges> {
                                         return watchChatListPollChanges(ref);
                                       }};

const SlotFill outboxUploaderFill{outboxUploaderSlot, [](Ref& ref) -> std::shared_ptr<AttachmentUploader> {
                                    return ref.watch(attachmentUploaderProvider);
                                  }};

}  // namespace talvio
