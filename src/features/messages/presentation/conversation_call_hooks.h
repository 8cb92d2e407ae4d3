#pragma once

#include <QString>

#include <functional>

namespace talvio {

class ProviderContainer;

// How a call back from a message row starts a call; filled by the calls
// feature. Always called with the direct chat's peer.
using ConversationCallHook =
    std::function<void(ProviderContainer&, const QString& peerId, const QString& chatId, bool video)>;
ConversationCallHook& conversationCallHook();
// Whether calls are offered now (the header shows its call buttons only then);
// filled by the calls feature.
using ConversationCallsOffered = std::function<bool(ProviderContainer&)>;
ConversationCallsOffered& conversationCallsOffered();

}  // namespace talvio
