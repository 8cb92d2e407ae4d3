#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace talvio {

class AppRouter;
class DesktopMenu;
class DesktopSettingsNav;
class StatefulNavigationShell;

// The chat id of a location in the chats branch ("/chats/abc/info" gives
// "abc"), none for the list itself, new chat and new group, and a person's profile.
std::optional<QString> selectedChatOf(const QString& locationPath);

// The chat list pane of the desktop shell: the menu button, the search field
// and "New chat" over the chat list, as the chats feature supplies them.
class DesktopChatsPane final : public QWidget {
  Q_OBJECT

 public:
  DesktopChatsPane(ProviderContainer& container, AppRouter& router, std::function<void()> openMenu,
                   QWidget* parent = nullptr);

 private:
  Lifetime lifetime_;
};

// The wide layout: the list pane (chats, or the settings navigation while the
// settings branch is current) beside the current branch's page, with the
// slide-in menu. Follows the navigation shell.
class DesktopShell final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int listPaneWidth = 320;

  DesktopShell(StatefulNavigationShell& shell, ProviderContainer& container, QWidget* parent = nullptr);
  ~DesktopShell() override;

  DesktopMenu* menu() const { return menu_; }
  void openMenu();
  // Hands the branches' widget to `owner` before this layout goes.
  void release(QWidget* owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow();

  StatefulNavigationShell& shell_;
  ProviderContainer& container_;
  QWidget* listPane_ = nullptr;
  QWidget* detailPane_ = nullptr;
  QPointer<QWidget> listContent_;
  std::optional<bool> showingSettings_;
  QPointer<DesktopSettingsNav> settingsNav_;
  DesktopMenu* menu_ = nullptr;
};

}  // namespace talvio
