#pragma once

#include "core/di/provider_container.h"

#include <QPointer>
#include <QWidget>

namespace talvio {

class DesktopShell;
class StatefulNavigationShell;
class WidthClassWatcher;

// The frame around the three branches (chats, calls, settings). In a wide
// window the desktop shell with its panes; otherwise the current branch alone,
// whose home screen carries the phone navigation bar. The branches are one
// widget that moves between the layouts, so every branch keeps its stack.
class AppShell final : public QWidget {
  Q_OBJECT

 public:
  AppShell(StatefulNavigationShell& shell, ProviderContainer& container, QWidget* parent = nullptr);
  ~AppShell() override;

  // Null in the one-pane layout.
  DesktopShell* desktop() const { return desktop_; }
  StatefulNavigationShell& branches() const { return shell_; }

 private:
  void arrange();

  StatefulNavigationShell& shell_;
  ProviderContainer& container_;
  WidthClassWatcher* watcher_ = nullptr;
  QPointer<DesktopShell> desktop_;
  std::optional<bool> twoPane_;
};

}  // namespace talvio
