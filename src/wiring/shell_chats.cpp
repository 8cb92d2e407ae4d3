// The chats branch's parts of the desktop shell: the unread total on the
// badge and in the tray, and the left pane's search field and list, which
// shows the global search's pane while the query is not blank.

#include "app/shell/desktop_shell.h"
#include "app/shell/shell_hooks.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/chats/presentation/chat_list/chat_list_body.h"
#include "features/chats/presentation/chat_list/chat_list_connection_banner.h"
#include "features/chats/presentation/chat_list/chat_list_search_field.h"
#include "features/chats/presentation/widgets/chat_list_area.h"
#include "features/search/presentation/global_search_pane.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

const ShellPlugIn chatsInShell{[](ShellHooks& hooks) {
  ChatListArea::searchPaneBuilder() = [](ProviderContainer& container, bool dense,
                                         std::function<void(const QString&)> navigate) -> QWidget* {
    return new GlobalSearchPane(container, dense, std::move(navigate));
  };
  hooks.unreadTotal.fill([](Ref& ref) { return ref.watch(totalUnreadProvider); });
  hooks.chatSearching.fill([](Ref& ref) { return !ref.watch(chatListQueryProvider).trimmed().isEmpty(); });
  hooks.closeChatSearch = [](ProviderContainer& container) { container.read(chatListQueryProvider.notifier())->clear(); };
  hooks.chatSearchField = [](ProviderContainer& container, AppRouter&) -> QWidget* {
    return new ChatListSearchField(container, TlTextFieldSize::compact);
  };
  hooks.chatListPane = [](ProviderContainer& container, AppRouter& router) -> QWidget* {
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ChatListConnectionBanner(container, true));
    AppRouter* opener = &router;
    auto* area = new ChatListArea(
        container, true, selectedChatOf(router.location()),
        [opener](const QString& chatId) { opener->go(AppRoutes::chat(chatId)); },
        [opener](const QString& location) { opener->go(location); });
    column->addWidget(area, 1);
    // The row of the chat open beside the list is drawn selected.
    QObject::connect(&router, &AppRouter::changed, area,
                     [area, opener] { area->body()->setSelectedChat(selectedChatOf(opener->location())); });
    return pane;
  };
}};

}  // namespace

}  // namespace talvio
