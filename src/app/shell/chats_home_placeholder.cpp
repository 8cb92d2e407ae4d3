#include "app/shell/chats_home_placeholder.h"

#include "core/theme/talvio_icons.h"
#include "app/desktop/desktop_running_tip.h"
#include "app/shell/phone_nav_bar.h"
#include "app/shell/shell_hooks.h"
#include "core/domain/width_class.h"
#include "core/router/screen_registry.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/new_chat_fab.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_top_bar.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenFallbackRegistration chatsHome{"chats", [](const ScreenRequest& request) -> QWidget* {
                                             return new ChatsHomePlaceholder(request.container, request.router);
                                           }};

// Returned without a parent; the caller must put it in a layout or another widget, which then
// takes ownership.
QWidget* emptyState(const AppLocalizations& texts) {
  auto* state = new TlFullScreenState({tlIcon("message-circle"),
                                       texts.shellChatsEmptyTitle(),
                                       texts.shellChatsEmptyBody(),
                                       TlStateTone::brand,
                                       TlStateLayout::centered,
                                       {},
                                       true});
  state->setObjectName(QStringLiteral("shell.chats.empty"));
  return state;
}

}  // namespace

ChatsHomePlaceholder::ChatsHomePlaceholder(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("shell.chats.placeholder"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  watcher_ = new WidthClassWatcher(this);
  connect(watcher_, &WidthClassWatcher::changed, this, &ChatsHomePlaceholder::rebuild);
  // The watcher is connected for changes only, so the first content is built by this direct call.
  rebuild();
}

void ChatsHomePlaceholder::rebuild() {
  // The old content lives until the event loop runs again; hiding it now keeps it from sharing the
  // layout's space with its replacement.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  if (watcher_->isTwoPane()) {
    column->addWidget(new WithDesktopRunningTip(container_, emptyState(texts)), 1);
  } else {
    column->addWidget(new TlTopBar({texts.navChats(), false, false, true, false}, {}, content_));
    // The stretch of 1 gives the empty state all spare height, which keeps the top bar and the
    // navigation bar at the edges.
    column->addWidget(emptyState(texts), 1);
    // Without the hook there is neither button nor row. The hook is copied into the button's
    // callback, so a click does not depend on this local variable.
    if (auto open = shellHooks().openNewChat) {
      auto* fabRow = new QHBoxLayout;
      fabRow->setContentsMargins(16, 0, 16, 16);
      // The stretch before the button pushes it to the trailing side of the row.
      fabRow->addStretch(1);
      fabRow->addWidget(new NewChatFab([this, open] { open(this, container_, router_); }, content_));
      column->addLayout(fabRow);
    }
    column->addWidget(new PhoneNavBar(AppBranch::chats, container_, content_));
  }
  layout()->addWidget(content_);
}

void ChatsHomePlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The colour is looked up at each paint, so a repaint after a theme change picks up the new
  // background without a rebuild.
  painter.fillRect(rect(), TalvioColorsContext::colors(this).bg);
}

}  // namespace talvio
