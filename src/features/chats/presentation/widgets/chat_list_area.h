#pragma once

#include "core/di/provider_container.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace talvio {

class ChatListBody;

// The chat list as a pane: the body with its five views. The desktop's left
// pane and the one-pane home both place it.
class ChatListArea final : public QWidget {
  Q_OBJECT
 public:
  ChatListArea(ProviderContainer& container, bool twoPane, std::optional<QString> selectedChatId,
               std::function<void(const QString&)> onOpenChat, QWidget* parent = nullptr);
  ChatListBody* body() const { return body_; }

 private:
  ChatListBody* body_;
};

}  // namespace talvio
