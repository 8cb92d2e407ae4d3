#pragma once

#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_chat_list_item.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/chats/presentation/chat_list/chat_list_swipeable.h"
#include "features/chats/presentation/chat_list/chat_row_command.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class ProviderContainer;

// One chat of the list: the kit's chat row inside a swipe frame, with the
// row menu (right click, the Menu key, Shift+F10) and accessibility actions.
// The row is the one focus stop and the one node of the chat: it speaks the
// kit row's label and offers its actions. Key "chatList.row.<chat id>".
class ChatListRow final : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int keyboardMenuOffset = 32;

  ChatListRow(ProviderContainer& container, QString chatId, std::shared_ptr<OpenRowHolder> holder,
              std::function<void()> onOpen, bool twoPane, QWidget* parent = nullptr);

  const QString& chatId() const { return chatId_; }
  const std::optional<ChatListEntry>& entry() const { return entry_; }
  // Rebuilds only when the entry changed.
  void setEntry(std::optional<ChatListEntry> entry);
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  void setTwoPane(bool twoPane);
  void setHolder(std::shared_ptr<OpenRowHolder> holder) { swipe_->setHolder(std::move(holder)); }

  ChatListSwipeable* swipe() const { return swipe_; }
  TlChatListItem* item() const { return item_; }
  QList<ChatRowCommand> commands() const;
  void run(ChatRowCommand command);
  // The menu at a point of the row; from the keyboard the first item takes focus.
  void openMenuAt(QPoint position, bool fromKeyboard = false);

  QSize sizeHint() const override;

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;
  QAccessible::State accessibleState() const override;
  bool accessiblePress() override;
  QStringList accessibleCustomActions() const override;
  bool runAccessibleCustomAction(const QString& name) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  ProviderContainer& container_;
  QString chatId_;
  std::shared_ptr<OpenRowHolder> holder_;
  std::function<void()> onOpen_;
  bool twoPane_;
  bool selected_ = false;
  std::optional<ChatListEntry> entry_;
  QWidget* frame_;
  ChatListSwipeable* swipe_;
  QPointer<TlChatListItem> item_;
  FocusRing* ring_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
