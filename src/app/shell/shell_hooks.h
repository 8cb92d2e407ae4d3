#pragma once

#include "app/shell/tray_mute.h"
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace talvio {

class AppRouter;
class ProviderContainer;

// A value the shell shows that a feature supplies. Until the wiring fills it
// the hook gives its fallback, so the shell works without it.
template <typename T>
class ShellHook {
 public:
  using Source = std::function<T(Ref&)>;

  explicit ShellHook(T fallback) : fallback_(std::move(fallback)) {}

  // Called once, by the feature that owns the value; `source` may watch providers.
  void fill(Source source) { source_ = std::move(source); }
  bool filled() const { return static_cast<bool>(source_); }
  T operator()(Ref& ref) const { return source_ ? source_(ref) : fallback_; }

 private:
  T fallback_;
  Source source_;
};

// Everything the shell takes from the features that fill its branches. The
// wiring plugs each feature in (src/wiring/shell_*.cpp), once, with a
// ShellPlugIn; no feature includes the shell:
//
//   const ShellPlugIn chatsInShell{[](ShellHooks& hooks) {
//     hooks.unreadTotal.fill([](Ref& ref) { return ref.watch(totalUnreadProvider); });
//     hooks.chatListPane = [](ProviderContainer& c, AppRouter& r) -> QWidget* { return new ChatListArea(c, r); };
//   }};
struct ShellHooks {
  using PaneBuilder = std::function<QWidget*(ProviderContainer&, AppRouter&)>;
  using Action = std::function<void(QWidget* from, ProviderContainer&, AppRouter&)>;

  // Chats: the unread total of the signed-in session (badge, tray), the desktop
  // list pane's search field and list, and starting a chat or a group.
  ShellHook<int> unreadTotal{0};
  // Whether the chat list is searching (its query is not blank), and ending it.
  ShellHook<bool> chatSearching{false};
  std::function<void(ProviderContainer&)> closeChatSearch;
  PaneBuilder chatSearchField;
  PaneBuilder chatListPane;
  Action openNewChat;
  Action openNewGroup;

  // Calls: whether calls exist at all, the missed-call count, the peer of a
  // call that can be minimised, the calls dialog, and ending the call on quit
  // (the shell waits for it a bounded time).
  ShellHook<bool> callsAvailable{false};
  ShellHook<int> missedCallCount{0};
  ShellHook<std::optional<QString>> callPeerName{std::nullopt};
  Action showCalls;
  std::function<QCoro::Task<>(ProviderContainer&)> endCall;
  // The strip at the top of the shell that leads back to a call in progress.
  std::function<QWidget*(ProviderContainer&)> callBar;

  // Notifications: the desktop mute in force, and changing it (none unmutes).
  ShellHook<std::optional<TrayMute>> mute{std::nullopt};
  std::function<QCoro::Task<>(ProviderContainer&, std::optional<TrayMuteChoice>)> applyMute;
};

// The hooks of this run; filled at load time, read afterwards.
ShellHooks& shellHooks();

// Fills hooks at load time; declare one as a global in the wiring's source.
struct ShellPlugIn {
  explicit ShellPlugIn(const std::function<void(ShellHooks&)>& plug) { plug(shellHooks()); }
};

// The hooked values as providers, rebuilt when what the hook watches changes.
extern const Provider<int> shellUnreadTotalProvider;
extern const Provider<bool> shellChatSearchingProvider;
extern const Provider<bool> shellCallsAvailableProvider;
extern const Provider<int> shellMissedCallCountProvider;
extern const Provider<std::optional<QString>> shellCallPeerNameProvider;
extern const Provider<std::optional<TrayMute>> shellMuteProvider;

}  // namespace talvio
