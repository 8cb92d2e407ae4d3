#pragma once

#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"
#include "features/conversation/presentation/direct_chat_peer.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace talvio {

class ProviderContainer;
class TlButton;
class TlText;
enum class ConnectionStatus;

// The bar at the top of a conversation: back (one-pane only), who the chat
// is with and a live subtitle, search, the voice and video call buttons of a
// direct chat whose peer can be called, and the group info button. Key
// "chat.header".
class ChatHeader final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString chatId;
    bool showBack = false;
    // None makes the identity inert (a deleted peer).
    std::function<void()> onDetails;
    std::function<void()> onBack;
    std::function<void()> onSearch;
    // Calls the direct chat's peer (voice or video); none shows no call buttons.
    std::function<void(bool video)> onCall;
    bool detailsOpen = false;
    bool twoPane = false;
  };

  ChatHeader(ProviderContainer& container, Params params, QWidget* parent = nullptr);

  QString title() const;
  QString subtitle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void rebuild();
  void updateSubtitle();

  ProviderContainer& container_;
  Params params_;
  QHBoxLayout* row_ = nullptr;
  QWidget* identity_ = nullptr;
  TlText* title_ = nullptr;
  TlText* subtitle_ = nullptr;
  std::optional<Chat> chat_;
  QSet<QString> typing_;
  std::optional<ConnectionStatus> status_;
  // Members online in a group; none while loading, failed, or for a direct chat.
  std::optional<int> online_;
  bool followsOnline_ = false;
  DirectChatPeer peer_;
  Lifetime lifetime_;
};

}  // namespace talvio
