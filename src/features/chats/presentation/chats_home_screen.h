#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace talvio {

class ChatListArea;
class ChatListConnectionBanner;
class ChatListSearchField;
class TlTopBar;
class WidthClassWatcher;

// The chats branch's home at "/chats". One pane: title, search, connection
// banner, the list and the new-chat button; search mode while the query is
// not blank. Two panes: the desktop draws the list; this fills the right-hand
// pane until a chat is open. Key "chats.home".
class ChatsHomeScreen final : public QWidget {
  Q_OBJECT
 public:
  // `navigate` sets the router's location.
  ChatsHomeScreen(ProviderContainer& container, std::function<void(const QString&)> navigate,
                  QWidget* parent = nullptr);

  bool searchMode() const { return searchMode_; }
  // Clears the query and takes the focus off the screen.
  void endSearch();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void placeFab();
  void updateTitle();

  ProviderContainer& container_;
  std::function<void(const QString&)> navigate_;
  WidthClassWatcher* widthClass_;
  bool searchMode_ = false;
  bool built_ = false;
  bool builtTwoPane_ = false;
  bool builtSearch_ = false;
  QPointer<QWidget> content_;
  QPointer<TlTopBar> topBar_;
  QPointer<QWidget> fab_;
  QPointer<QWidget> navBar_;
  QPointer<ChatListArea> area_;
  Lifetime lifetime_;
};

}  // namespace talvio
