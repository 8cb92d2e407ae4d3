#pragma once

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace talvio {

class AppRouter;
class NewChatView;
class TlTopBar;
class WidthClassWatcher;

// The full-screen form of the new chat flow ("/chats/new"). Key "newChat.screen".
class NewChatScreen final : public QWidget {
  Q_OBJECT

 public:
  NewChatScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

  NewChatView* view() const { return view_; }
  TlTopBar* topBar() const { return bar_; }

 private:
  void layOut();

  AppRouter& router_;
  TlTopBar* bar_ = nullptr;
  NewChatView* view_ = nullptr;
  WidthClassWatcher* width_ = nullptr;
};

// The dialog form: the chat id of the opened chat, or none when closed.
QCoro::Task<std::optional<QString>> showNewChatDialog(QWidget* opener, ProviderContainer& container);

// Starts the flow: the dialog on two-pane windows (then the chat), else the route.
QCoro::Task<> openNewChat(QWidget* context, ProviderContainer& container, AppRouter& router);

}  // namespace talvio
