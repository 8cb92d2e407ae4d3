#pragma once

#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"
#include "features/people/domain/person.h"
#include "features/people/domain/presence.h"

#include <QString>

#include <functional>
#include <optional>

namespace talvio {

class ProviderContainer;

// The other person of an open direct chat, followed for as long as the chat
// stays with them: who they are (a failed reload keeps the person known
// before), whether they are blocked and, where a screen shows it, their
// presence. A group chat has no peer: everything reads empty.
class DirectChatPeer {
 public:
  enum class FollowPresence : bool { no, yes };

  DirectChatPeer(ProviderContainer& container, FollowPresence presence, std::function<void()> changed);

  // The chat as it now is: a new peer is followed from scratch.
  void follow(const std::optional<Chat>& chat);
  // Stops every callback, before the owner takes apart what `changed` touches.
  void end() { lifetime_.end(); }

  const std::optional<Person>& person() const { return person_; }
  const std::optional<Presence>& presence() const { return presence_; }
  bool blocked() const { return blocked_; }
  bool online() const { return presence_ && presence_->isOnline; }
  // The peer has deleted the account.
  bool deleted() const { return person_ && person_->accountStatus == AccountStatus::deleted; }

 private:
  ProviderContainer& container_;
  FollowPresence followPresence_;
  std::function<void()> changed_;
  QString peerId_;
  std::optional<Person> person_;
  std::optional<Presence> presence_;
  bool blocked_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
