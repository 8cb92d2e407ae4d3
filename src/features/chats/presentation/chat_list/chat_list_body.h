#pragma once

#include "core/di/provider_container.h"
#include "features/chats/application/chat_list_state.h"
#include "features/chats/presentation/chat_list/chat_list_swipeable.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace talvio {

class ChatListRow;

// The chat list's body: skeleton, load failure, no chats, no results, or the
// rows. It rebuilds its view only when the layout changes; each row follows
// its own entry. Rows exist only for the visible part of the list.
class ChatListBody final : public QWidget {
  Q_OBJECT
 public:
  static inline const QString rowKeyPrefix = QStringLiteral("chatList.row.");

  ChatListBody(ProviderContainer& container, bool twoPane, std::optional<QString> selectedChatId,
               std::function<void(const QString&)> onOpenChat, QWidget* parent = nullptr);
  ~ChatListBody() override;

  static QString rowKeyOf(const QString& chatId) { return rowKeyPrefix + chatId; }
  // The chat id of a row key; none for other keys.
  static std::optional<QString> idOfRowKey(const QString& key);

  const ChatListLayout& listLayout() const { return layout_; }
  std::shared_ptr<OpenRowHolder> holder() const { return holder_; }
  ChatListRow* rowOf(const QString& chatId) const { return rows_.value(chatId); }
  QScrollArea* list() const { return scroll_; }
  void setSelectedChat(std::optional<QString> chatId);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onState(const ChatListState& state);
  void showView();
  void placeRows();
  int rowHeight() const { return twoPane_ ? 64 : 72; }

  ProviderContainer& container_;
  bool twoPane_;
  std::optional<QString> selected_;
  std::function<void(const QString&)> onOpenChat_;
  std::shared_ptr<OpenRowHolder> holder_ = std::make_shared<OpenRowHolder>(std::nullopt);
  ProviderSubscription subscription_;
  ChatListState state_;
  ChatListLayout layout_;
  bool hasLayout_ = false;
  QHash<QString, int> positions_;
  QHash<QString, ChatListEntry> entries_;
  QPointer<QWidget> view_;
  QScrollArea* scroll_ = nullptr;
  QWidget* canvas_ = nullptr;
  QHash<QString, ChatListRow*> rows_;
  int lastScroll_ = 0;
};

}  // namespace talvio
