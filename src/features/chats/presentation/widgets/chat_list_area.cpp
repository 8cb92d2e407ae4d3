/*
 * Shows either the chat list or the global search in one layout. A listener on the query calls
 * showSearch(), which builds the search pane when the trimmed text stops being empty and deletes
 * it when it is blank again; the chat list is merely hidden meanwhile.
 */
#include "features/chats/presentation/widgets/chat_list_area.h"

#include "features/chats/application/chat_list_providers.h"
#include "features/chats/presentation/chat_list/chat_list_body.h"

#include <QVBoxLayout>

namespace talvio {

ChatListArea::ChatListArea(ProviderContainer& container, bool twoPane, std::optional<QString> selectedChatId,
                           std::function<void(const QString&)> onOpenChat, std::function<void(const QString&)> navigate,
                           QWidget* parent)
    : QWidget(parent), container_(container), twoPane_(twoPane), navigate_(std::move(navigate)) {
  setLayout(new QVBoxLayout);
  layout()->setContentsMargins(0, 0, 0, 0);
  body_ = new ChatListBody(container, twoPane, std::move(selectedChatId), std::move(onOpenChat));
  layout()->addWidget(body_);
  lifetime_ += container_.listen(
      chatListQueryProvider, [this](const QString& query) { showSearch(!query.trimmed().isEmpty()); }, true);
}

QWidget* ChatListArea::searchPane() const { return search_; }

// One builder serves every area. It starts empty and has to be assigned before a search can show.
ChatListArea::SearchPaneBuilder& ChatListArea::searchPaneBuilder() {
  static SearchPaneBuilder builder;
  return builder;
}

void ChatListArea::showSearch(bool search) {
  // Going from "a" to "an" changes nothing here, so the pane is not rebuilt per keystroke.
  if (search == bool(search_)) return;
  if (!search) {
    search_->deleteLater();
    search_ = nullptr;
    body_->show();
    return;
  }
  // Without a builder the chat list stays visible.
  if (!searchPaneBuilder()) return;
  // The desktop pane is the dense form of the results.
  search_ = searchPaneBuilder()(container_, twoPane_, navigate_);
  body_->hide();
  layout()->addWidget(search_);
}

}  // namespace talvio
