/*
 * Keeps each hook in a function-local static, empty until someone assigns through the returned
 * reference.
 */
#include "features/people/presentation/conversation_call_hooks.h"

namespace talvio {

ConversationCallHook& conversationCallHook() {
  static ConversationCallHook hook;
  return hook;
}

ConversationCallsOffered& conversationCallsOffered() {
  static ConversationCallsOffered hook;
  return hook;
}

}  // namespace talvio
