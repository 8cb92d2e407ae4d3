/*
 * Keeps who a direct chat's peer is, their presence and whether they are blocked, by listening to
 * providers keyed on the peer's id. follow() takes the chat as it now is, starts over when the
 * peer differs and lets each callback store its value before it calls changed_.
 */
#include "features/conversation/presentation/direct_chat_peer.h"

#include "core/di/di.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/application/person_profile_providers.h"

namespace talvio {

DirectChatPeer::DirectChatPeer(ProviderContainer& container, FollowPresence presence, std::function<void()> changed)
    : container_(container), followPresence_(presence), changed_(std::move(changed)) {}

void DirectChatPeer::follow(const std::optional<Chat>& chat) {
  const auto* direct = chat ? chat->kind.as<DirectChatKind>() : nullptr;
  const QString peerId = direct ? direct->peerId : QString();
  // Chat updates that keep the peer leave the listeners and the known values alone.
  if (peerId == peerId_) return;
  peerId_ = peerId;
  lifetime_.renew();
  person_.reset();
  presence_.reset();
  blocked_ = false;
  if (peerId.isEmpty()) return;
  lifetime_ += container_.listen(
      chatPersonProvider(peerId),
      [this](const AsyncValue<std::optional<Person>>& person) {
        // A missing or empty value leaves the earlier person in place, whereas presence below is
        // cleared then.
        if (const auto* known = person.valueOrNull(); known && *known) person_ = *known;
        changed_();
      },
      true);
  if (followPresence_ == FollowPresence::yes) {
    lifetime_ += container_.listen(
        personPresenceProvider(peerId),
        [this](const AsyncValue<std::optional<Presence>>& presence) {
          const auto* value = presence.valueOrNull();
          presence_ = value ? *value : std::nullopt;
          changed_();
        },
        true);
  }
  lifetime_ += container_.listen(
      isBlockedProvider(peerId),
      [this](bool blocked) {
        blocked_ = blocked;
        changed_();
      },
      true);
}

}  // namespace talvio
