/*
 * Puts the same new-chat view into two shells: a full screen with a top bar, and a framed dialog.
 * On the full screen an opened chat navigates straight away; in the dialog its id closes the route
 * and travels back as the coroutine's result, leaving navigation to the caller. openNewChat()
 * picks the shell by window width.
 */
#include "features/chats/presentation/new_chat/new_chat_screen.h"

#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_top_bar.h"
#include "features/chats/presentation/new_chat/new_chat_view.h"
#include "features/people/presentation/people_dialog_frame.h"
#include "features/people/presentation/people_surface.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration newChatScreenRegistration{"newChat", [](const ScreenRequest& request) -> QWidget* {
                                                     return new NewChatScreen(request.container, request.router);
                                                   }};

}  // namespace

NewChatScreen::NewChatScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), router_(router) {
  setObjectName(QStringLiteral("newChat.screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new TlTopBar({.title = AppLocalizations::ofOrEnglish(this).newChatTitle(), .showBack = true, .divider = true},
                      {}, this);
  bar_->setOnBack([this] {
    // With nothing to pop, for instance when this is the first location, the back button does
    // nothing.
    if (router_.canPop()) router_.pop();
  });
  column->addWidget(bar_);
  // The callbacks hold the router itself and need nothing from this screen, which go() navigates
  // away from.
  AppRouter* routerPtr = &router_;
  NewChatView::Params params;
  params.onChatOpened = [routerPtr](const QString& chatId) { routerPtr->go(AppRoutes::chat(chatId)); };
  params.onNewGroup = [routerPtr] { routerPtr->go(AppRoutes::newGroup); };
  params.compact = WidthClassContext::isTwoPane(*this);
  view_ = new NewChatView(container, std::move(params), this);
  column->addWidget(view_, 1);
  width_ = new WidthClassWatcher(this);
  connect(width_, &WidthClassWatcher::changed, this, [this] { layOut(); });
  // The watcher reports only changes, so the starting width is applied here, once the bar, view
  // and watcher that layOut() uses exist.
  layOut();
}

void NewChatScreen::layOut() {
  const bool twoPane = width_->isTwoPane();
  if (TlButton* back = bar_->backButton()) back->setVisible(!twoPane);
  view_->setCompact(twoPane);
}

QCoro::Task<std::optional<QString>> showNewChatDialog(QWidget* opener, ProviderContainer& container) {
  ProviderContainer* containerPtr = &container;
  // The texts are looked up on the opener, because the holder has no parent yet while the dialog's
  // content is being built.
  const AppLocalizations* openerTexts = &AppLocalizations::ofOrEnglish(opener);
  auto showing = showTlFramedDialog(opener, [containerPtr, openerTexts]() -> QWidget* {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    NewChatView::Params params;
    params.compact = true;
    params.onChatOpened = [holder](const QString& chatId) {
      // The route is looked up when the chat opens, not earlier: the holder becomes part of one
      // only after this builder has returned.
      if (TlModalRoute* route = TlModalRoute::of(holder)) route->close(chatId);
    };
    column->addWidget(new NewChatView(*containerPtr, std::move(params), holder));
    auto* frame = new PeopleDialogFrame({.keyPrefix = QStringLiteral("newChat"),
                                         .title = openerTexts->newChatTitle(),
                                         .onClose =
                                             [holder] {
                                               if (TlModalRoute* route = TlModalRoute::of(holder)) route->close();
                                             },
                                         .height = 600},
                                        holder);
    frame->setObjectName(QStringLiteral("newChat.screen"));
    return frame;
  });
  const QVariant result = co_await std::move(showing);
  // Closing the dialog without a chat passes no string, which becomes an empty optional.
  if (result.typeId() != QMetaType::QString) co_return std::nullopt;
  co_return result.toString();
}

QCoro::Task<> openNewChat(QWidget* context, ProviderContainer& container, AppRouter& router) {
  // The router may be destroyed while the dialog is open; the guard then turns null and navigation
  // is skipped. The one-pane path never suspends and can use the reference directly. A null
  // context also takes that path.
  QPointer<AppRouter> routerGuard(&router);
  if (context && WidthClassContext::isTwoPane(*context)) {
    auto showing = showNewChatDialog(context, container);
    const std::optional<QString> chatId = co_await std::move(showing);
    if (chatId && routerGuard) routerGuard->go(AppRoutes::chat(*chatId));
    co_return;
  }
  router.go(AppRoutes::newChat);
}

}  // namespace talvio
