#include "features/chats/presentation/widgets/chat_list_area.h"

#include "features/chats/presentation/chat_list/chat_list_body.h"

#include <QVBoxLayout>

namespace talvio {

ChatListArea::ChatListArea(ProviderContainer& container, bool twoPane, std::optional<QString> selectedChatId,
                           std::function<void(const QString&)> onOpenChat, QWidget* parent)
    : QWidget(parent) {
  setLayout(new QVBoxLayout);
  layout()->setContentsMargins(0, 0, 0, 0);
  body_ = new ChatListBody(container, twoPane, std::move(selectedChatId), std::move(onOpenChat));
  layout()->addWidget(body_);
}

}  // namespace talvio
