#pragma once

#include <QString>

#include <functional>

namespace talvio {

class ProviderContainer;

// How a call with a person starts from a conversation (a call back from a
// message row, the header's buttons) or from their profile; the wiring fills
// it from the calls feature, which sits above both. Always called with the
// direct chat's peer.
using ConversationCallHook =
    std::function<void(ProviderContainer&, const QString& peerId, const QString& chatId, bool video)>;
ConversationCallHook& conversationCallHook();
// Whether calls are offered now (the header shows its call buttons only then);
// filled with the hook above.
using ConversationCallsOffered = std::function<bool(ProviderContainer&)>;
ConversationCallsOffered& conversationCallsOffered();

}  // namespace talvio
