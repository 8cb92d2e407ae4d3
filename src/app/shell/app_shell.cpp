/*
 * Builds the frame that holds the navigation branches and switches it between the two-pane desktop
 * shell and the single-pane layout. The width watcher drives arrange(), which moves the one
 * branches widget from the old layout to the new one instead of making it again. The frame also
 * owns the Escape shortcut that leaves Settings.
 */
#include "app/shell/app_shell.h"

#include "app/shell/desktop_shell.h"
#include "app/shell/shell_hooks.h"
#include "core/domain/width_class.h"
#include "core/router/app_branch.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/router/stateful_navigation_shell.h"

#include <QShortcut>
#include <QVBoxLayout>

namespace talvio {

namespace {

const ShellRegistration appShell{[](StatefulNavigationShell& shell, ProviderContainer& container) -> QWidget* {
  return new AppShell(shell, container);
}};

}  // namespace

AppShell::AppShell(StatefulNavigationShell& shell, ProviderContainer& container, QWidget* parent)
    : QWidget(parent), shell_(shell), container_(container) {
  setObjectName(QStringLiteral("shell.app"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (shellHooks().callBar) layout->addWidget(shellHooks().callBar(container_));
  shell_.setParent(this);
  watcher_ = new WidthClassWatcher(this);
  connect(watcher_, &WidthClassWatcher::changed, this, &AppShell::arrange);
  // twoPane_ is still empty here and differs from both true and false, so this first call always
  // builds a layout.
  arrange();
  // Escape leaves Settings: back a page where there is one, else to the chats.
  auto* leaveSettings = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  leaveSettings->setContext(Qt::WidgetWithChildrenShortcut);
  // Disabled outside Settings, the shortcut leaves Escape to other handlers in the other branches.
  auto follow = [this, leaveSettings] { leaveSettings->setEnabled(shell_.currentIndex() == AppBranch::settings); };
  connect(&shell_, &StatefulNavigationShell::changed, leaveSettings, follow);
  follow();
  connect(leaveSettings, &QShortcut::activated, this, [this] {
    if (shell_.currentIndex() != AppBranch::settings) return;
    // With two panes Escape goes straight to the chats; only the single pane steps back through
    // its pages first.
    if (!desktop_ && shell_.router().canPop()) {
      shell_.router().pop();
    } else {
      shell_.goBranch(AppBranch::chats);
    }
  });
}

AppShell::~AppShell() {
  // The branches belong to this frame whatever the layout.
  if (desktop_) desktop_->release(this);
}

void AppShell::arrange() {
  const bool twoPane = watcher_->isTwoPane();
  if (twoPane_ == twoPane) return;
  twoPane_ = twoPane;
  if (desktop_) {
    // The branches have to leave the old shell before it is deleted, since a widget deletes its
    // children. It is hidden at once because deleteLater() keeps it alive until the event loop
    // runs again.
    desktop_->release(this);
    desktop_->hide();
    desktop_->deleteLater();
    desktop_ = nullptr;
  }
  if (twoPane) {
    desktop_ = new DesktopShell(shell_, container_, this);
    layout()->addWidget(desktop_);
  } else {
    shell_.setParent(this);
    layout()->addWidget(&shell_);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    shell_.show();
  }
}

}  // namespace talvio
