#include "features/chats/application/chat_list_state.h"

namespace talvio {

QString toString(ChatListView view) {
  switch (view) {
    case ChatListView::loading:
      return QStringLiteral("ChatListView.loading");
    case ChatListView::failed:
      return QStringLiteral("ChatListView.failed");
    case ChatListView::empty:
      return QStringLiteral("ChatListView.empty");
    case ChatListView::noResults:
      return QStringLiteral("ChatListView.noResults");
    case ChatListView::list:
      break;
  }
  return QStringLiteral("ChatListView.list");
}

std::optional<ChatListEntry> ChatListReady::entryOf(const QString& chatId) const {
  for (const ChatListEntry& entry : entries) {
    if (entry.id == chatId) return entry;
  }
  return std::nullopt;
}

ChatListLayout ChatListState::layout() const {
  if (as<ChatListLoading>()) return ChatListLayout{ChatListView::loading, {}, {}};
  if (as<ChatListFailed>()) return ChatListLayout{ChatListView::failed, {}, {}};
  const ChatListReady& ready = *as<ChatListReady>();
  ChatListLayout layout;
  layout.query = ready.query;
  if (ready.entries.isEmpty() && !ready.complete) {
    layout.view = ChatListView::loading;
  } else if (ready.total == 0) {
    layout.view = ChatListView::empty;
  } else if (ready.entries.isEmpty()) {
    layout.view = ChatListView::noResults;
  } else {
    layout.view = ChatListView::list;
    for (const ChatListEntry& entry : ready.entries) layout.rowIds.append(entry.id);
  }
  return layout;
}

std::optional<ChatListEntry> ChatListState::entryOf(const QString& chatId) const {
  if (const auto* ready = as<ChatListReady>()) return ready->entryOf(chatId);
  return std::nullopt;
}

}  // namespace talvio
