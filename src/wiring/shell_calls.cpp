// What the calls feature gives the shell and the conversation screens: whether
// calls exist, the missed-call count, the call in progress for the tray and
// the bar, the calls dialog, hanging up on quit, and calling from a chat.

#include "app/shell/shell_hooks.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/calls/application/call_actions.h"
#include "features/calls/application/call_providers.h"
#include "features/calls/presentation/call_bar.h"
#include "features/calls/presentation/history/call_history_view.h"
#include "core/utils/reactive/stream_await.h"
#include "features/chats/application/chat_providers.h"
#include "features/chats/domain/chat_repository.h"
#include "features/people/presentation/conversation_call_hooks.h"
#include "features/people/application/people_providers.h"
#include "features/people/domain/people_repository.h"

namespace talvio {

namespace {

// The peer's name from the direct chat, else from the person; then the call.
QCoro::Task<> callFromChat(ProviderContainer* container, QString peerId, QString chatId, CallMedia media) {
  QString name;
  if (!chatId.isEmpty()) {
    // Takes just the first value of the chat's watch, so the name is the one known when the call
    // was asked for.
    auto reading = firstOf(container->read(chatRepositoryProvider)->watchChat(chatId));
    const std::optional<Chat> chat = co_await std::move(reading);
    if (chat) {
      // A chat of another kind, or a direct chat with somebody else, leaves the name empty, and
      // the person is asked below.
      if (const auto* direct = chat->kind.as<DirectChatKind>(); direct && direct->peerId == peerId) {
        name = direct->peerName;
      }
    }
  }
  // A name of nothing but spaces counts as missing. If the person cannot be fetched either, the
  // call still starts, with the name as it stands.
  if (name.trimmed().isEmpty()) {
    auto asking = container->read(peopleRepositoryProvider)->getPerson(peerId);
    const Result<Person> person = co_await std::move(asking);
    if (const auto* ok = person.ok()) name = ok->value.name;
  }
  // An empty chat id becomes nullopt, so the peer carries a real id or none.
  startCallWith(*container, CallPeer{peerId, name, chatId.isEmpty() ? std::nullopt : std::optional<QString>(chatId)},
                media);
}

const ShellPlugIn callsInShell{[](ShellHooks& hooks) {
  hooks.callsAvailable.fill([](Ref& ref) { return ref.watch(callsAvailableProvider); });
  hooks.missedCallCount.fill([](Ref& ref) {
    // Tested first, so the count is not watched at all while calls are unavailable.
    if (!ref.watch(callsAvailableProvider)) return 0;
    const AsyncValue<int> count = ref.watch(missedCallCountProvider);
    // While there is no value yet, the count shows as 0.
    return count.valueOrNull() ? *count.valueOrNull() : 0;
  });
  hooks.callPeerName.fill([](Ref& ref) -> std::optional<QString> {
    if (!ref.watch(callsAvailableProvider)) return std::nullopt;
    return ref.watch(callControllerProvider.select([](const std::optional<Call>& call) -> std::optional<QString> {
      // No name is given without a call, nor in a phase that cannot be minimised.
      if (!call || !call->phase.canMinimise()) return std::nullopt;
      return call->peer.name;
    }));
  });
  hooks.showCalls = [](QWidget* from, ProviderContainer& container, AppRouter&) {
    spawn(showCallsDialog(from, container));
  };
  hooks.endCall = [](ProviderContainer& container) -> QCoro::Task<> {
    auto controller = container.read(callControllerProvider.notifier());
    // Awaited, so that this task ends only after the hang-up has.
    auto ending = controller->hangUpAndWait();
    co_await std::move(ending);
  };
  hooks.callBar = [](ProviderContainer& container) -> QWidget* { return new CallBar(container); };

  conversationCallHook() = [](ProviderContainer& container, const QString& peerId, const QString& chatId,
                              bool video) {
    // The hook returns nothing, so the call runs as a spawned task. The ids are copied into it,
    // but the container goes in as a pointer and must outlive the task.
    spawn(callFromChat(&container, peerId, chatId, video ? CallMedia::video : CallMedia::voice));
  };
  conversationCallsOffered() = [](ProviderContainer& container) { return container.read(callsAvailableProvider); };
}};

}  // namespace

}  // namespace talvio
