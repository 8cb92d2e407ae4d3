#pragma once

#include <QWidget>

#include <functional>

namespace talvio {

// The floating round "New chat" button of the chats home.
class NewChatFab final : public QWidget {
  Q_OBJECT

 public:
  explicit NewChatFab(std::function<void()> onPressed, QWidget* parent = nullptr);
};

}  // namespace talvio
