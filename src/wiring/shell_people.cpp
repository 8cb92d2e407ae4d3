// What the signed-in shell takes from people: starting a new chat.

#include "app/shell/shell_hooks.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/chats/presentation/new_chat/new_chat_screen.h"

namespace talvio {

namespace {

const ShellPlugIn peopleInShell{[](ShellHooks& hooks) {
  hooks.openNewChat = [](QWidget* from, ProviderContainer& container, AppRouter& router) {
    spawn(openNewChat(from, container, router));
  };
}};

}  // namespace

}  // namespace talvio
