// What the signed-in shell takes from people: starting a new chat and the
// number of blocked people.

#include "app/shell/shell_hooks.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/people/presentation/new_chat/new_chat_screen.h"

namespace talvio {

namespace {

const ShellPlugIn peopleInShell{[](ShellHooks& hooks) {
  hooks.openNewChat = [](QWidget* from, ProviderContainer& container, AppRouter& router) {
    spawn(openNewChat(from, container, router));
  };
  hooks.blockedCount.fill([](Ref& ref) -> std::optional<int> {
    const AsyncValue<QList<BlockedPerson>> people = ref.watch(blockedPeopleProvider);
    if (const QList<BlockedPerson>* list = people.valueOrNull()) return int(list->size());
    return std::nullopt;
  });
}};

}  // namespace

}  // namespace talvio
