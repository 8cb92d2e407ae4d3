#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/network/connection_monitor.h"

#include "core/widgets/kit_widget.h"

namespace talvio {

class AppLocalizations;

// "Chats" while online, else "Connecting".
QString chatListTitleFor(ConnectionStatus status, const AppLocalizations& texts);

// What the list says about the connection: nothing online; offline in one
// pane says so; connecting (and offline in two panes) shows the busy line.
// Key "chatList.offlineBanner".
class ChatListConnectionBanner final : public KitWidget {
  Q_OBJECT
 public:
  enum class Look { none, busy, offline };
  static Look lookFor(ConnectionStatus status, bool twoPane);

  ChatListConnectionBanner(ProviderContainer& container, bool twoPane, QWidget* parent = nullptr);
  Look look() const { return look_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showLook(Look look);

  bool twoPane_;
  Look look_ = Look::none;
  Lifetime lifetime_;
};

}  // namespace talvio
