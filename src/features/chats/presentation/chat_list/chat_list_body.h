#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/chats/application/chat_list_state.h"
#include "features/chats/presentation/chat_list/chat_list_swipeable.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;

namespace talvio {

class ChatListRow;
class TlVirtualList;

// The chat list's body: skeleton, load failure, no chats, no results, or the
// rows. It rebuilds its view only when the layout changes; each row follows
// its own entry. The rows are keyed rows of the kit's virtualised list, so a
// row keeps its state (an open swipe) when its chat moves.
class ChatListBody final : public QWidget {
  Q_OBJECT
 public:
  static inline const QString rowKeyPrefix = QStringLiteral("chatList.row.");

  ChatListBody(ProviderContainer& container, bool twoPane, std::optional<QString> selectedChatId,
               std::function<void(const QString&)> onOpenChat, QWidget* parent = nullptr);

  static QString rowKeyOf(const QString& chatId) { return rowKeyPrefix + chatId; }
  // The chat id of a row key; none for other keys.
  static std::optional<QString> idOfRowKey(const QString& key);

  const ChatListLayout& listLayout() const { return layout_; }
  std::shared_ptr<OpenRowHolder> holder() const { return holder_; }
  ChatListRow* rowOf(const QString& chatId) const { return rows_.value(chatId); }
  QAbstractScrollArea* list() const;
  void setSelectedChat(std::optional<QString> chatId);

 private:
  void onState(const ChatListState& state);
  void showView();
  QWidget* buildRow(const QString& key);
  void syncRows();
  std::optional<ChatListEntry> entryOf(const QString& chatId) const;
  int rowHeight() const { return twoPane_ ? 64 : 72; }

  ProviderContainer& container_;
  bool twoPane_;
  std::optional<QString> selected_;
  std::function<void(const QString&)> onOpenChat_;
  std::shared_ptr<OpenRowHolder> holder_ = std::make_shared<OpenRowHolder>(std::nullopt);
  ChatListState state_;
  ChatListLayout layout_;
  bool hasLayout_ = false;
  // Where each chat's entry sits in the state's entries (the state holds them once).
  QHash<QString, qsizetype> entryIndex_;
  QPointer<QWidget> view_;
  TlVirtualList* list_ = nullptr;
  // The realised rows by chat id.
  QHash<QString, ChatListRow*> rows_;
  int lastScroll_ = 0;
  Lifetime lifetime_;
};

}  // namespace talvio
