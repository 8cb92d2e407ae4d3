// What the signed-in shell takes from groups: starting a new group.

#include "app/shell/shell_hooks.h"
#include "core/diagnostics/uncaught_errors.h"
#include "features/groups/new_group/new_group_flow.h"

namespace talvio {

namespace {

const ShellPlugIn groupsInShell{[](ShellHooks& hooks) {
  hooks.openNewGroup = [](QWidget* from, ProviderContainer& container, AppRouter& router) {
    spawn(openNewGroup(from, container, router));
  };
}};

}  // namespace

}  // namespace talvio
