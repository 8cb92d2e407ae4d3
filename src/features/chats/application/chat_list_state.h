#pragma once

#include "features/chats/application/chat_list_entry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace talvio {

enum class ChatListView { loading, failed, empty, noResults, list };
// "ChatListView.noResults"
QString toString(ChatListView view);

// What the list body draws: it rebuilds only when this changes.
struct ChatListLayout {
  ChatListView view = ChatListView::loading;
  QStringList rowIds;
  QString query;
  bool operator==(const ChatListLayout&) const = default;
};

struct ChatListLoading {
  bool operator==(const ChatListLoading&) const = default;
};
struct ChatListFailed {
  bool operator==(const ChatListFailed&) const = default;
};
struct ChatListReady {
  // In the repository's order, after the search filter.
  QList<ChatListEntry> entries;
  // The search text, trimmed.
  QString query;
  // Chats before the search filter.
  int total = 0;
  // False while only the top of the list is read: no chat missing from
  // `entries` counts as gone, and no "empty" or "no results" is shown yet.
  bool complete = true;
  bool operator==(const ChatListReady&) const = default;
  std::optional<ChatListEntry> entryOf(const QString& chatId) const;
};

// Loading, failed or ready.
class ChatListState {
 public:
  using Variant = std::variant<ChatListLoading, ChatListFailed, ChatListReady>;
  ChatListState(Variant value = ChatListLoading{}) : value_(std::move(value)) {}

  template <class T>
  const T* as() const {
    return std::get_if<T>(&value_);
  }
  ChatListLayout layout() const;
  // The entry of a chat while ready; none otherwise.
  std::optional<ChatListEntry> entryOf(const QString& chatId) const;
  bool operator==(const ChatListState&) const = default;

 private:
  Variant value_;
};

// The peers of the direct chats, compared as a set.
struct ChatListPeers {
  QSet<QString> ids;
  bool operator==(const ChatListPeers&) const = default;
};

}  // namespace talvio
